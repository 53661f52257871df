/*
 * Shows the shell's namespace from the desktop down as a tree, listing folders and only those
 * files whose extension is in the host's media list, with zip and cab archives left out. A folder
 * is listed when it expands and its children are deleted when it collapses, so each opening lists
 * it anew. Each listable child is probed first, so its arrow shows only when opening it would show
 * something. Opening a file with Enter or a double-click closes what the host plays and hands the
 * path to its play list, or an .ifo to its DVD start. The parent folder's tree path is kept in
 * browsePath_, written under kKey with the placement when an unmaximized window is destroyed, and
 * selected again on each show.
 */
#include "player/tools/TFileBrowser.h"

#include "common/Reghelp.h"
#include "platform/dialogs/dialogs.h"
#include "platform/keys/keys.h"
#include "platform/paths/paths.h"
#include "platform/shell/icons.h"
#include "player/tools/ListKeys.h"
#include "player/tools/ToolHost.h"
#include "player/tools/WindowPlacement.h"
#include "player/units/PlaylistModel.h"
#include "player/units/Shortcuts.h"
#include "ui_TFileBrowser.h"

#include <QFileIconProvider>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

bool IsArchive(const QString& extension)
{
    return extension == QLatin1String("zip") || extension == QLatin1String("cab");
}

// One provider serves every call. The theme's icon of that name is used when the theme has one,
// and the provider's icon of the given type otherwise.
QIcon ThemeIcon(const char* name, QAbstractFileIconProvider::IconType fallback)
{
    static QFileIconProvider provider;
    return QIcon::fromTheme(QLatin1String(name), provider.icon(fallback));
}

// The icon with a small arrow in its lower left corner: the item is a link.
QIcon WithLinkEmblem(const QIcon& icon)
{
    QPixmap pixmap = icon.pixmap(16, 16);
    // An icon that yields no 16×16 pixmap gets a transparent one, so the emblem is still drawn.
    if (pixmap.isNull()) pixmap = QPixmap(16, 16), pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // A 6×6 white box with a black edge in the lower left (x 0–6, y 9–15), then the arrow: a
    // stroke from (1,14) up to (5,10), and two short strokes from that corner that form its head.
    painter.drawRect(0, 9, 6, 6);
    painter.drawLine(1, 14, 5, 10);
    painter.drawLine(3, 10, 5, 10);
    painter.drawLine(5, 10, 5, 12);
    return QIcon(pixmap);
}

// Each special place gets a fixed theme icon, other folders get the folder icon, and files get the
// shared provider's icon for their extension.
QIcon IconOf(const shell::ShellItem& item)
{
    using Special = shell::ShellItem::Special;
    switch (item.special) {
    case Special::Desktop: return ThemeIcon("user-desktop", QAbstractFileIconProvider::Desktop);
    case Special::Home: return ThemeIcon("user-home", QAbstractFileIconProvider::Folder);
    case Special::Computer: return ThemeIcon("computer", QAbstractFileIconProvider::Computer);
    case Special::FileSystem: return ThemeIcon("drive-harddisk", QAbstractFileIconProvider::Drive);
    case Special::Drive: return ThemeIcon("drive-optical", QAbstractFileIconProvider::Drive);
    case Special::Volume: return ThemeIcon("drive-removable-media", QAbstractFileIconProvider::Drive);
    case Special::None: break;
    }
    shell::IconProvider& icons = shell::IconProvider::Shared();
    if (item.folder) return ThemeIcon("folder", QAbstractFileIconProvider::Folder);
    // Files by their type alone: a folder of thousands stays quick.
    return icons.Icon(icons.IndexForExtension(GetFileExtension(item.parsingName)));
}

}  // namespace

// ---- the node ----

TShellNode::TShellNode(TShellItemData data) : Data(std::move(data)) { setText(0, Data.Item.displayName); }

QVariant TShellNode::data(int column, int role) const
{
    if (role == Qt::DecorationRole && column == 0) {
        // Fetched when the node is first drawn, and again after a rename.
        if (!Data.IconSet) {
            // data() is const, so the flag is set through a cast. The icon is built once and kept
            // in icon_, and later calls return it for as long as IconSet stays set.
            const_cast<TShellNode*>(this)->Data.IconSet = true;
            icon_ = IconOf(Data.Item);
            if (Data.Item.link) icon_ = WithLinkEmblem(icon_);
        }
        return icon_;
    }
    // Every other role and column comes from the base item.
    return QTreeWidgetItem::data(column, role);
}

// ---- the window ----

TFileBrowser::TFileBrowser(IToolHost& host)
    : QMainWindow(host.HostWindow(), Qt::Window), host_(host), ui_(std::make_unique<Ui::TFileBrowser>())
{
    ui_->setupUi(this);
    // Closing only hides the window; the object and its tree live on.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The placement comes from kKey, with 250×450 at (100,100) when none is stored.
    TWindowPlacement(kKey, QRect(100, 100, 250, 450)).Restore(this);
    // The stored path is read only when the key opens, into a buffer one larger than the size just
    // queried.
    if (const RegKey key = RegKey::Open(HKEY_CURRENT_USER, kKey, KEY_READ)) {
        DWORD type = 0, size = 0;
        // An empty text (one terminating byte) is no path.
        if (RegQueryValueEx(key.get(), "Path", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 2)
            RegReadString(key.get(), "Path", &browsePath_, size + 1);
    }

    BuildExtensionList();
    QTreeWidget* tree = ui_->TreeView;
    // The root is the desktop item, marked listable (Bound) and not refreshing. Its arrow shows
    // before anything is listed, so it can be opened.
    root_ = new TShellNode({shell::DesktopItem(), true, false, false, false});
    root_->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree->addTopLevelItem(root_);

    // The player's window keys work here too: the hidden items carry them.
    ui_->MiChange->menuAction()->setVisible(false);
    const std::pair<QAction*, const char*> copied[] = {{ui_->MiMain, "miChangeWindow"},
                                                       {ui_->MiList, "miShowEditList"},
                                                       {ui_->MiCap, "miShowCapDlg"},
                                                       {ui_->MiFBrowser, "miShowBrowser"}};
    for (const auto& [item, name] : copied) {
        // Without a host window or a matching action, the hidden item gets shortcut 0, which is no
        // key.
        const QAction* source = host_.HostWindow() ? host_.HostWindow()->findChild<QAction*>(name) : nullptr;
        SetItemShortCut(item, source ? ItemShortCut(source) : 0);
    }

    connect(tree, &QTreeWidget::itemExpanded, this, &TFileBrowser::TreeViewExpanding);
    connect(tree, &QTreeWidget::itemCollapsed, this, &TFileBrowser::TreeViewCollapsed);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeViewDblClick(); });
    connect(tree, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* current) {
        // The chosen folder opens as it is chosen, with the mouse or the keys.
        if (current && current->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) current->setExpanded(true);
    });
    // The tree and the window both pass their keys through eventFilter.
    tree->installEventFilter(this);
    SelectFirstRowOnKeys(tree);
    installEventFilter(this);
    ConnectCommands();

    watcher_ = new shell::MountWatcher(this);
    connect(watcher_, &shell::MountWatcher::Arrived, this, &TFileBrowser::VolumeArrived);
    connect(watcher_, &shell::MountWatcher::Removed, this, &TFileBrowser::VolumeRemoved);
    timer30_ = new QTimer(this);
    timer31_ = new QTimer(this);
    // Once started, both timers tick once a second.
    for (QTimer* t : {timer30_, timer31_}) t->setInterval(1000);
    connect(timer30_, &QTimer::timeout, this, &TFileBrowser::AddArrivedDrive);
    connect(timer31_, &QTimer::timeout, this, [this] {
        // Drive names are tried again on each tick until UpdateDriveNames succeeds or tries31_
        // reaches kDriveTries.
        if (UpdateDriveNames() || ++tries31_ >= kDriveTries) timer31_->stop();
    });
}

TFileBrowser::~TFileBrowser() { FormDestroy(); }

void TFileBrowser::FormDestroy()
{
    // The destructor calls this too; the flag makes any second call do nothing.
    if (destroyed_) return;
    destroyed_ = true;
    // A maximized window writes neither the placement nor Path, so the values stored last remain.
    if (isMaximized()) return;
    TWindowPlacement(kKey, QRect(100, 100, 250, 450)).Save(this);
    if (const RegKey key = RegKey::Create(HKEY_CURRENT_USER, kKey, KEY_WRITE)) RegWriteString(key.get(), "Path", browsePath_);
}

void TFileBrowser::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only shows the program asks for refill and reselect. Spontaneous shows from the window
    // system, such as a restore from minimized, leave the tree as it is.
    if (!event->spontaneous()) FormShow();
}

void TFileBrowser::FormShow()
{
    ui_->TreeView->setFocus();
    // Expanding fills the root through TreeViewExpanding. When the root was already expanded no
    // signal comes, and the explicit FillChildren covers that case; it returns at once if the root
    // is already listed.
    root_->setExpanded(true);
    FillChildren(root_);
    SelectNodePath(browsePath_);
}

void TFileBrowser::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // The notice is posted after the base handler has taken the close.
    FormClose();
}

void TFileBrowser::FormClose() { host_.PostToolNotice(ToolNotice::FileBrowserClosed, 0); }

void TFileBrowser::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // active_ follows each activation change.
    if (event->type() == QEvent::ActivationChange) active_ = isActiveWindow();
}

bool TFileBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui_->TreeView || watched == this)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape closes the window, from the tree or from the window itself.
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Enter opens the selected file only when the tree has the key.
        if (watched == ui_->TreeView && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OpenSelectedItem();
            return true;
        }
        QMenu* const menus[] = {ui_->N1, ui_->MiFolder};
        // Any other key is tried as a shortcut of the items in N1 and MiFolder; a match consumes
        // it.
        if (DispatchShortCut(menus, keys::ShortCutOf(*key))) return true;
    }
    // The modifiers held when a MiFolder item is released, by mouse or key, are kept in
    // menuModifiers_.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress) && watched == ui_->MiFolder)
        menuModifiers_ = static_cast<QInputEvent*>(event)->modifiers();
    return QMainWindow::eventFilter(watched, event);
}

// ---- listing ----

void TFileBrowser::BuildExtensionList()
{
    // "*.avi;*.mpg" gives the pieces "avi" and "mpg", compared as written.
    QString text = host_.ReadExtensionList();
    // Traced: "*.avi;*.mpg" becomes ".avi;.mpg", then ".avi.mpg", then "avi.mpg", which splits at
    // the dots. An empty list gives an empty set, and then only folders are listed.
    text.remove(QLatin1Char('*'));
    text.remove(QLatin1Char(';'));
    if (text.startsWith(QLatin1Char('.'))) text.remove(0, 1);
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    extensionList_ = QSet<QString>(pieces.begin(), pieces.end());
}

bool TFileBrowser::Matches(const QString& extension) const
{
    // An empty extension never matches.
    return !extension.isEmpty() && extensionList_.contains(extension);
}

TShellNode* TFileBrowser::MakeNode(const shell::ShellItem& item) const
{
    // Only folders that CanList accepts become Bound, listable nodes; the rest get no arrow. The
    // fill and icon flags start cleared.
    auto* node = new TShellNode({item, item.folder && shell::CanList(item), false, false, item.refresh});
    if (!node->Data.Bound) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    return node;
}

void TFileBrowser::FillChildren(TShellNode* node)
{
    if (node->Data.Filled) return;
    // After listing, a folder that kept no children loses its arrow.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    std::vector<shell::ShellItem> items = shell::Children(node->Data.Item);
    std::vector<shell::ShellItem> kept;
    kept.reserve(items.size());
    for (shell::ShellItem& item : items) {
        const QString extension = GetFileExtension(item.displayName);
        // A file stays only when its extension is in the list; folders always pass this test.
        if (!item.folder && !Matches(extension)) continue;
        // Archives are left out even when the list names their extension or the shell shows them
        // as folders.
        if (IsArchive(extension)) continue;
        kept.push_back(std::move(item));
    }
    // stable_sort keeps the shell's order among items that CompareItems finds equal.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const shell::ShellItem& a, const shell::ShellItem& b) { return shell::CompareItems(a, b) < 0; });
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(static_cast<qsizetype>(kept.size()));
    for (const shell::ShellItem& item : kept) {
        TShellNode* child = MakeNode(item);
        // Each listable child is probed now, so its arrow tells whether opening it shows anything.
        if (child->Data.Bound) ProbeChildren(child);
        nodes.append(child);
    }
    node->addChildren(nodes);
    node->Data.Filled = true;
    // A refreshing node keeps its arrow even with no children, so it can always be opened and
    // listed again.
    if (node->Data.Refresh) node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TFileBrowser::ProbeChildren(TShellNode* node)
{
    // A refreshing node shows an arrow without asking the shell.
    bool any = node->Data.Refresh;
    if (!any) {
        // This is the same test FillChildren applies: archives never count, and any folder or
        // matching file does.
        any = shell::AnyChild(node->Data.Item, [this](const shell::ShellItem& item) {
            const QString extension = GetFileExtension(item.displayName);
            if (IsArchive(extension)) return false;
            return item.folder || Matches(extension);
        });
    }
    node->setChildIndicatorPolicy(any ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

void TFileBrowser::DeleteChildren(QTreeWidgetItem* node)
{
    // The children are detached from the tree before they are deleted.
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    qDeleteAll(children);
}

void TFileBrowser::TreeViewExpanding(QTreeWidgetItem* item)
{
    auto* node = static_cast<TShellNode*>(item);
    // A refreshing node that is already listed is emptied and listed again on every expansion;
    // other listed nodes keep their children.
    if (node->Data.Refresh && node->Data.Filled) {
        DeleteChildren(node);
        node->Data.Filled = false;
    }
    FillChildren(node);
}

void TFileBrowser::TreeViewCollapsed(QTreeWidgetItem* item)
{
    auto* node = static_cast<TShellNode*>(item);
    // The selection leaves the children first, so it does not open the node again.
    if (ui_->TreeView->currentItem() && ui_->TreeView->currentItem() != node) {
        for (QTreeWidgetItem* p = ui_->TreeView->currentItem()->parent(); p; p = p->parent()) {
            if (p == node) {
                const QSignalBlocker quiet(ui_->TreeView);
                ui_->TreeView->setCurrentItem(node);
                break;
            }
        }
    }
    // The children are deleted on each collapse, so the next expansion lists the folder afresh.
    // The arrow is forced back because FillChildren may have hidden it.
    DeleteChildren(node);
    node->Data.Filled = false;
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// Every item the tree is given here is a TShellNode, so the cast holds; the result is null when
// there is no current item.
TShellNode* TFileBrowser::Selected() const { return static_cast<TShellNode*>(ui_->TreeView->currentItem()); }

// ---- node paths ----

QString TFileBrowser::BuildNodePath(const QTreeWidgetItem* node, bool fromSelf)
{
    // Names run from the start node up to the root. For example, with fromSelf false, a file in
    // Videos under Home under the desktop gives "Videos/Home/Desktop". A null node gives an empty
    // text.
    QStringList parts;
    for (const QTreeWidgetItem* n = fromSelf ? node : (node ? node->parent() : nullptr); n; n = n->parent())
        parts << n->text(0);
    return parts.join(QLatin1Char('/'));
}

void TFileBrowser::SelectNodePath(const QString& path)
{
    if (path.isEmpty()) return;
    const QStringList parts = path.split(QLatin1Char('/'));
    QTreeWidgetItem* current = root_;
    // Parts are taken from the root end. For "Videos/Home/Desktop", "Desktop" is looked for first
    // among the root's children; finding none leaves the root current. Then "Home" is looked for,
    // then "Videos". Expanding each match fills it through TreeViewExpanding, so the children for
    // the next part exist. A part that matches nothing leaves the search where it was.
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        for (int c = 0; c < current->childCount(); ++c) {
            QTreeWidgetItem* child = current->child(c);
            if (child->text(0) != parts.at(i)) continue;
            current = child;
            ui_->TreeView->setCurrentItem(child);
            child->setExpanded(true);
            break;
        }
    }
    // The deepest node found is scrolled into view; when nothing matched, that is the root.
    ui_->TreeView->scrollToItem(current);
}

void TFileBrowser::ListRootAnew()
{
    // Deleting the children and clearing Filled makes FillChildren list the top level from
    // scratch.
    DeleteChildren(root_);
    root_->Data.Filled = false;
    FillChildren(root_);
    root_->setExpanded(true);
}

// ---- opening ----

void TFileBrowser::TreeViewDblClick()
{
    // A double-click does nothing while the host is adding items.
    if (!host_.AddingItems()) OpenSelectedItem();
}

void TFileBrowser::OpenSelectedItem()
{
    TShellNode* node = Selected();
    // Folders and listable nodes do nothing here, because they open by expanding.
    if (!node || node->Data.Bound || node->Data.Item.folder) return;
    QString path = node->Data.Item.parsingName;
    QString target;
    // A shortcut opens its target.
    if (ResolveShortcut(path, &target)) path = target;
    if (!IsExistingFile(path)) return;
    // While a DVD plays, the user must agree to stop it; any other answer leaves everything as it
    // was.
    if (host_.DvdPlaying() && MessageBox(this, QStringLiteral("DVDを再生中です。\n停止してよろしいですか？"),
                                         QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return;
    // AddingItems stays set from here to the end on both paths. Meanwhile it blocks double-clicks
    // here and the list editor's commands that check HostBusy.
    host_.SetAddingItems(true);
    if (GetFileExtension(path) != QLatin1String("ifo")) {
        host_.CloseMedia();
        host_.UpdateControlsForMedia(false);
        host_.SetListIndex(0);
        // The path may be a media file or a play list file. If nothing lands in the list, the
        // notice is shown instead of playing.
        host_.AddPathOrPlayList(path);
        if (!host_.PlayList().IsEmpty()) {
            // The parent folder's tree path is kept so the next show selects it again.
            browsePath_ = BuildNodePath(node, false);
            host_.SetOpenedPath(path);
            QWidget* main = host_.HostWindow();
            // In full screen, or with the main window maximized, the host is kept in the
            // background while the first item starts.
            const bool keepBack = host_.IsFullScreen() || (main && main->isMaximized());
            if (keepBack) host_.SetKeepInBackground(true);
            host_.PlayListItem(true, false);
            if (keepBack) host_.SetKeepInBackground(false);
        } else {
            host_.ShowNoFileNotice();
        }
    } else {
        // An .ifo opens as a DVD through the viewer path instead of the play list.
        browsePath_ = BuildNodePath(node, false);
        host_.SetViewerPath(path);
        host_.StartDvd();
    }
    host_.SetAddingItems(false);
}
