/*
 * Edits the list of file extensions kept as the Main key's Extension value, a text of "*.ext;"
 * patterns. OnInitDialog reads the value, or the default list when it is empty, and Fill turns it
 * into sorted rows with InsertSorted, which also shows each type's icon. Add checks what was
 * typed, and Delete, Undo and Default change the rows. OK joins the rows back into patterns in
 * their shown order. The column narrows from ten rows on to leave room for the scroll bar.
 */
#include "ExtDlg.h"

#include "DlgBase.h"
#include "common/Extlist.h"
#include "common/Reghelp.h"
#include "platform/dialogs/dialogs.h"
#include "ui_CExtDlg.h"

#include <QHeaderView>

namespace {

constexpr int kNarrowColumn = 66;   // room left for the scroll bar
constexpr int kWideColumn = 83;
// Add keeps only the first this many characters.
constexpr int kMaxTyped = 7;

// Byte order of the lower-cased text.
bool SortsBefore(const QString& a, const QString& b) { return a.toLower().toUtf8() < b.toLower().toUtf8(); }

// The stored value whatever its length.
QString ReadExtensionValue(HKEY key)
{
    DWORD type = 0;
    DWORD size = 0;
    // The first query learns only the byte size, so the read below gets room for the whole value
    // and its terminator.
    if (!key || RegQueryValueEx(key, "Extension", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    QString text;
    RegReadString(key, "Extension", &text, size + 1);
    return text;
}

}  // namespace

QStringList ExtensionsOfPatterns(const QString& patterns)
{
    QStringList extensions;
    for (QString piece : patterns.split(QLatin1Char(';'))) {
        // The star and the dot are each stripped once: "*.avi;*.mpg;" gives avi and mpg, and the
        // empty piece after the last ";" is skipped.
        if (piece.startsWith(QLatin1Char('*'))) piece.remove(0, 1);
        if (piece.startsWith(QLatin1Char('.'))) piece.remove(0, 1);
        if (!piece.isEmpty()) extensions << piece;
    }
    return extensions;
}

QString PatternsOfExtensions(const QStringList& extensions)
{
    QString patterns;
    // Each extension is followed by ";", so the result reads back through ExtensionsOfPatterns as
    // the same list.
    for (const QString& extension : extensions) patterns += QString::fromUtf8("*.") + extension + QLatin1Char(';');
    return patterns;
}

QString ExtensionTypeName(const QString& extension)
{
    static const struct {
        const char* extensions;
        const char* name;
    } kNames[] = {
        {"wmv asf wm wma", "Windows Media"},     {"avi", "ビデオ"},
        {"wav aiff aif au snd", "オーディオ"},   {"mp3", "MP3 オーディオ"},
        {"mid midi rmi", "MIDI"},                {"mpg mpeg m2p mp2 m1v mpa", "MPEG ムービー"},
        {"m3u zol wpl", "再生リスト"},           {"rm rmvb ram", "RealMedia"},
        {"ra", "RealAudio"},                     {"bmp jpg jpeg tga gif dib", "静止画"},
        {"ifo vob", "DVD ビデオ"},               {"mkv", "Matroska Media"},
        {"mka", "Matroska Audio"},               {"mp4", "MPEG4"},
        {"ogm", "Ogg Media"},                    {"ogg", "Ogg Vorbis"},
        {"mov qt", "Quicktime"},                 {"lnk", "ショートカット"},
        {"cda", "CD オーディオ"},
    };
    for (const auto& entry : kNames) {
        // The match is exact and case-sensitive: "jpg" finds its row, but "JPG" finds none and
        // gives an empty name.
        if (QString::fromLatin1(entry.extensions).split(QLatin1Char(' ')).contains(extension))
            return QString::fromUtf8(entry.name);
    }
    return {};
}

CExtDlg::CExtDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::CExtDlg>())
{
    ui_->setupUi(this);
    zodlg::ApplyDialogUnits(this);
    // Initialisation runs before the slots are connected.
    OnInitDialog();
    // The edit lower-cases what is typed, as the list holds it.
    connect(ui_->c6004, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toLower()) {
            // Setting the text moves the cursor to the end, so its place is restored.
            const int cursor = ui_->c6004->cursorPosition();
            ui_->c6004->setText(text.toLower());
            ui_->c6004->setCursorPosition(cursor);
        }
    });
    connect(ui_->c6010, &QTreeWidget::itemSelectionChanged, this, &CExtDlg::OnLvnItemchanged);
    // Both signals refresh the type name, so it follows the current row either way.
    connect(ui_->c6010, &QTreeWidget::currentItemChanged, this, &CExtDlg::OnLvnItemchanged);
    connect(ui_->c6003, &QPushButton::clicked, this, &CExtDlg::OnBnClickedAdd);
    connect(ui_->c6006, &QPushButton::clicked, this, &CExtDlg::OnBnClickedDelete);
    connect(ui_->c6007, &QPushButton::clicked, this, &CExtDlg::OnBnClickedUndo);
    connect(ui_->c6008, &QPushButton::clicked, this, &CExtDlg::OnBnClickedDefault);
    connect(ui_->c1, &QPushButton::clicked, this, &CExtDlg::OnBnClickedOk);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
}

CExtDlg::~CExtDlg() = default;

bool CExtDlg::OnInitDialog()
{
    ui_->c6010->header()->setStretchLastSection(false);
    ui_->c6010->setColumnWidth(0, kNarrowColumn);
    const RegKey key = RegKey::Create(HKEY_CURRENT_USER, kMainKey, KEY_ALL_ACCESS);
    saved_ = ReadExtensionValue(key.get());
    // A missing or empty value gives the default list, which Undo then also returns to.
    if (saved_.isEmpty()) saved_ = QString::fromLatin1(kDefaultExtensionList);
    Fill(saved_);
    return true;
}

void CExtDlg::Fill(const QString& patterns)
{
    ui_->c6010->clear();
    for (const QString& extension : ExtensionsOfPatterns(patterns)) InsertSorted(extension);
    // Under ten rows there is no scroll bar, so the wide column is used.
    ui_->c6010->setColumnWidth(0, ui_->c6010->topLevelItemCount() < 10 ? kWideColumn : kNarrowColumn);
}

void CExtDlg::InsertSorted(const QString& extension)
{
    QTreeWidget* list = ui_->c6010;
    int at = list->topLevelItemCount();
    while (at > 0 && SortsBefore(extension, list->topLevelItem(at - 1)->text(0))) --at;
    auto* item = new QTreeWidgetItem({extension});
    // The type's icon as the desktop shows it for a file of that extension.
    item->setIcon(0, icons_.Icon(icons_.IndexForExtension(extension)));
    list->insertTopLevelItem(at, item);
    // The tenth row brings the scroll bar, so the column narrows.
    if (list->columnWidth(0) > kNarrowColumn && list->topLevelItemCount() > 9)
        list->setColumnWidth(0, kNarrowColumn);
}

void CExtDlg::OnLvnItemchanged()
{
    const QTreeWidgetItem* item = ui_->c6010->currentItem();
    ui_->c6090->setText(item ? ExtensionTypeName(item->text(0)) : QString());
}

void CExtDlg::OnBnClickedAdd()
{
    // For example, "abcdefghij" is cut to "abcdefg" before it is checked.
    const QString text = ui_->c6004->text().left(kMaxTyped);
    if (text.isEmpty()) return;
    for (const QChar c : text) {
        // Only a to z and 0 to 9 pass; anything else is refused with a message.
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))) {
            MessageBox(this, QString::fromUtf8("文字が不正です。\nアルファベットか、数字を入力してください。"),
                       QString::fromUtf8("Zoravel"), MB_ICONINFORMATION | MB_TOPMOST);
            return;
        }
    }
    for (int i = 0; i < ui_->c6010->topLevelItemCount(); ++i) {
        // A duplicate, ignoring case, is refused and the edit is cleared.
        if (ui_->c6010->topLevelItem(i)->text(0).compare(text, Qt::CaseInsensitive) == 0) {
            MessageBox(this, QString::fromUtf8("すでに登録済みです。"), QString::fromUtf8("Zoravel"),
                       MB_ICONINFORMATION | MB_TOPMOST);
            ui_->c6004->clear();
            return;
        }
    }
    InsertSorted(text);
    ui_->c6004->clear();
}

void CExtDlg::OnBnClickedDelete()
{
    qDeleteAll(ui_->c6010->selectedItems());
    // Dropping below ten rows removes the scroll bar, so the column widens.
    if (ui_->c6010->columnWidth(0) < kWideColumn && ui_->c6010->topLevelItemCount() < 10)
        ui_->c6010->setColumnWidth(0, kWideColumn);
}

// Returns to the value read at start, dropping every change.
void CExtDlg::OnBnClickedUndo() { Fill(saved_); }

void CExtDlg::OnBnClickedDefault() { Fill(QString::fromLatin1(kDefaultExtensionList)); }

void CExtDlg::OnBnClickedOk()
{
    QStringList extensions;
    // The rows are read in their shown, sorted order.
    for (int i = 0; i < ui_->c6010->topLevelItemCount(); ++i) extensions << ui_->c6010->topLevelItem(i)->text(0);
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, kMainKey, KEY_WRITE);
    // When the key cannot be opened nothing is written, yet the dialog still closes with OK.
    if (key) RegWriteString(key.get(), "Extension", PatternsOfExtensions(extensions));
    accept();
}

bool RunExtDlg()
{
    if (!zodlg::CanShowDialogs()) return false;
    CExtDlg dialog(zodlg::CallerWindow());
    return dialog.exec() == QDialog::Accepted;
}
