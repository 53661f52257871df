#include "FolderBrowse.h"

#include "DlgBase.h"
#include "ui_CFolderBrowse.h"
#include "zodlg/zodlg.h"

#include "common/Cstrings.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int kPathRole = Qt::UserRole;   // the folder's path, as the bytes the file system holds
constexpr int kFilledRole = Qt::UserRole + 1;

QByteArray PathOf(const QTreeWidgetItem* item) { return item->data(0, kPathRole).toByteArray(); }

// The child path below a folder ("/" has no separator of its own to add).
QByteArray ChildPath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The visible folders in a folder, by their names' bytes: Qt's own listing
// leaves out names that are not valid UTF-8, and its paths could not name
// them again. Symbolic links to folders count as folders. At most `limit`.
std::vector<QByteArray> SubFolders(const QByteArray& path, std::size_t limit = SIZE_MAX)
{
    std::vector<QByteArray> names;
    DIR* dir = opendir(path.constData());
    if (!dir) return names;
    while (names.size() < limit) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        if (entry->d_name[0] == '.') continue;   // ".", ".." and hidden folders
        const QByteArray name(entry->d_name);
        if (entry->d_type != DT_DIR) {
            if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
            struct stat status;
            if (stat(ChildPath(path, name).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
        }
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool HasSubFolders(const QByteArray& path) { return !SubFolders(path, 1).empty(); }

bool IsFolder(const QByteArray& path)
{
    struct stat status;
    return !path.isEmpty() && stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// An absolute path without ".", ".." and doubled or trailing separators,
// worked on the bytes so that any name survives.
QByteArray CleanPath(QByteArray path)
{
    if (!path.startsWith('/')) path = QFile::encodeName(QDir::currentPath()) + '/' + path;
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }
    return '/' + parts.join('/');
}

}  // namespace

int FolderSearchCode(bool subFolders, bool followSettings)
{
    return (followSettings ? 0 : 1) | (subFolders ? 0 : 2);
}

CFolderBrowse::CFolderBrowse(QWidget* parent, const QByteArray& start)
    : QDialog(parent), ui_(std::make_unique<Ui::CFolderBrowse>())
{
    ui_->setupUi(this);
    zodlg::ApplyDialogUnits(this);
    folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    // Deep folders scroll sideways rather than lose the end of their names.
    ui_->c14145->header()->setStretchLastSection(false);
    ui_->c14145->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui_->c14145, &QTreeWidget::itemExpanded, this, &CFolderBrowse::OnTvnItemexpanding);
    connect(ui_->c1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog(start);
}

CFolderBrowse::~CFolderBrowse() = default;

bool CFolderBrowse::OnInitDialog(const QByteArray& start)
{
    root_ = AddFolder(nullptr, "/", QStringLiteral("/"));
    const QString home = QDir::cleanPath(QDir::homePath());
    home_ = AddFolder(nullptr, QFile::encodeName(home), home);
    home_->setExpanded(true);
    SelectFolder(IsFolder(start) ? CleanPath(start) : PathOf(home_));
    return true;
}

QTreeWidgetItem* CFolderBrowse::AddFolder(QTreeWidgetItem* parent, const QByteArray& path, const QString& label)
{
    auto* item = new QTreeWidgetItem({label});
    item->setData(0, kPathRole, path);
    item->setIcon(0, folderIcon_);
    item->setChildIndicatorPolicy(HasSubFolders(path) ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicator);
    if (parent) {
        parent->addChild(item);
    } else {
        ui_->c14145->addTopLevelItem(item);
    }
    return item;
}

void CFolderBrowse::OnTvnItemexpanding(QTreeWidgetItem* item)
{
    if (item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    const QByteArray path = PathOf(item);
    struct Child {
        QByteArray name;
        QString label;
    };
    std::vector<Child> children;
    // A name that is not UTF-8 is shown as the older Japanese encoding reads it.
    for (QByteArray& name : SubFolders(path)) children.push_back({name, DecodeLegacyTextOnce(name)});
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
        const int order = a.label.compare(b.label, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (const Child& child : children) AddFolder(item, ChildPath(path, child.name), child.label);
}

void CFolderBrowse::SelectFolder(const QByteArray& path)
{
    // Under the home folder it is found there, elsewhere under "/".
    const QByteArray home = PathOf(home_);
    const bool inHome = path == home || path.startsWith(ChildPath(home, QByteArray()));
    QTreeWidgetItem* item = inHome ? home_ : root_;
    const QByteArray rest = path.mid(PathOf(item).size());
    for (const QByteArray& name : rest.split('/')) {
        if (name.isEmpty()) continue;
        item->setExpanded(true);
        const QByteArray childPath = ChildPath(PathOf(item), name);
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < item->childCount() && !child; ++i) {
            if (PathOf(item->child(i)) == childPath) child = item->child(i);
        }
        // A hidden folder on the way is shown so that the caller's folder can be.
        if (!child) child = AddFolder(item, childPath, DecodeLegacyTextOnce(name));
        item = child;
    }
    ui_->c14145->setCurrentItem(item);
}

void CFolderBrowse::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QTreeWidgetItem* item = ui_->c14145->currentItem())
        ui_->c14145->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

QByteArray CFolderBrowse::Folder() const
{
    const QTreeWidgetItem* item = ui_->c14145->currentItem();
    return item ? PathOf(item) : QByteArray();
}

int CFolderBrowse::Code() const { return FolderSearchCode(ui_->c1005->isChecked(), ui_->c1006->isChecked()); }

int RunFolderBrowse(char* buffer)
{
    // Every way of ending without a folder answers -1: the caller would
    // otherwise search whatever its buffer held.
    if (!buffer || !zodlg::CanShowDialogs()) return -1;
    const QByteArray start(buffer, static_cast<qsizetype>(strnlen(buffer, ZODLG_FOLDER_BUFFER_SIZE)));
    CFolderBrowse dialog(zodlg::CallerWindow(), start);
    if (dialog.exec() != QDialog::Accepted) return -1;
    // The path's own bytes, whatever their encoding.
    const QByteArray path = dialog.Folder();
    // A path the buffer cannot hold with its zero leaves the buffer as it was.
    if (path.isEmpty() || path.size() >= ZODLG_FOLDER_BUFFER_SIZE) return -1;
    std::memcpy(buffer, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return dialog.Code();
}
