/*
 * Holds the CD-database settings dialog: the constructor builds the form, and OnInitDialog fills
 * it from the CDDB registry key and the server list file before any slot is connected. The server
 * combo and the entries of servers_ move together: ShowServers rebuilds the combo, ShowEntry shows
 * the selected entry's port and path, and adding_ switches the host edit between a new server and
 * the selected one. Search refreshes the list from the default server's site list, and Connect
 * reports on the stored server. OK writes every field back to the key in one pass.
 */
#include "CddbSetDlg.h"

#include "CddbClient.h"
#include "DlgBase.h"
#include "common/Reghelp.h"
#include "common/scramble.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/paths.h"
#include "ui_CCDDBSetDlg.h"

#include <QFile>
#include <QRegularExpressionValidator>

namespace {

constexpr int kFirstLevel = 3;

// A zero-terminated REG_SZ or REG_EXPAND_SZ; empty for any other type.
QString ReadHostText(HKEY key, const char* name)
{
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and the byte size, terminator
    // included, so the second query gets a buffer that fits.
    if (!key || RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return {};
    std::string bytes(size, '\0');
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
        return {};
    // c_str() stops at the first zero, so the stored terminator is dropped.
    return QString::fromUtf8(bytes.c_str());
}

// A port typed into an edit: 1 to 65535, else 0.
DWORD PortOf(const QString& text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    // For example, " 80 " gives 80 while "0", "70000" and "abc" all give 0, which callers read as
    // no port.
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

const char* YesNo(bool flag) { return flag ? "yes" : "no"; }

}  // namespace

std::string ServerInfoReport(const std::string& motd, const CddbStat* stat)
{
    std::string report;
    // With a message and no status the report ends in a blank line; with neither it is empty, and
    // ShowServerInfo treats that as a failed connection.
    if (!motd.empty()) report = "MESSAGE OF THE DAY:\n" + motd + "\n\n";
    if (!stat) return report;
    const auto number = [](int n) { return std::to_string(n); };
    report += "STATUS:";
    report += "\nCurrent Protocol: " + number(stat->currentProto);
    report += "\nMax Protocol: " + number(stat->maxProto);
    report += std::string("\nGets Allowed: ") + YesNo(stat->gets);
    report += std::string("\nUpdates Allowed: ") + YesNo(stat->updates);
    report += std::string("\nPosting Allowed: ") + YesNo(stat->posting);
    report += std::string("\nQuotes Enabled: ") + YesNo(stat->quotes);
    report += "\nCurrent Users: " + number(stat->currentUsers);
    report += "\nMax Users: " + number(stat->maxUsers);
    report += std::string("\nStrip Extended: ") + YesNo(stat->stripExt);
    report += "\n\nDATABASE ENTRIES:\nTotal: " + number(stat->databaseEntries);
    // Categories follow the container's own order, each on its own line under the total.
    for (const auto& [category, count] : stat->categories) report += "\n" + category + ": " + number(count);
    // The pending list is set off by a blank line and is left out when empty.
    if (!stat->pending.empty()) {
        report += "\n";
        for (const auto& [name, count] : stat->pending)
            report += "\n" + name + " has " + number(count) + " pending entries";
    }
    return report;
}

CCDDBSetDlg::CCDDBSetDlg(const std::string& listFolder, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CCDDBSetDlg>()), servers_(listFolder)
{
    ui_->setupUi(this);
    zodlg::ApplyDialogUnits(this);
    // One validator, owned by the dialog, serves both port edits and lets through only digits,
    // including an empty text.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QString::fromUtf8("[0-9]*")), this);
    ui_->c6090->setValidator(digits);
    ui_->c6024->setValidator(digits);
    ui_->c6029->setMaxLength(kMaxProxyPasswordBytes);
    zodlg::LimitUtf8Bytes(ui_->c6030, kMaxProxyPasswordBytes);
    // Initialisation runs before any connect, so the values it sets reach no slot.
    OnInitDialog();
    connect(ui_->c6018, &QComboBox::activated, this, &CCDDBSetDlg::OnCbnSelchangeServer);
    connect(ui_->c6007, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedAddServer);
    connect(ui_->c6004, &QLineEdit::textEdited, this, &CCDDBSetDlg::OnEnChangeServerField);
    connect(ui_->c6090, &QLineEdit::textEdited, this, &CCDDBSetDlg::OnEnChangeServerField);
    connect(ui_->c6025, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedRegisterServer);
    connect(ui_->c6026, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedCancelAdd);
    connect(ui_->c6008, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedDeleteServer);
    connect(ui_->c6003, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedSearchServers);
    connect(ui_->c6006, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedConnect);
    connect(ui_->c6000, &QCheckBox::clicked, this, &CCDDBSetDlg::OnBnClickedUseProxy);
    connect(ui_->c6001, &QCheckBox::clicked, this, &CCDDBSetDlg::OnBnClickedProxyAuth);
    connect(ui_->c1, &QPushButton::clicked, this, &CCDDBSetDlg::OnBnClickedOk);
    connect(ui_->c2, &QPushButton::clicked, this, &QDialog::reject);
}

CCDDBSetDlg::~CCDDBSetDlg() = default;

bool CCDDBSetDlg::OnInitDialog()
{
    // The defaults come first, so a missing key leaves protocol level 5 (index 2) and 5 seconds.
    ui_->c6022->setCurrentIndex(5 - kFirstLevel);
    ui_->c6017->setValue(5);
    DWORD serverIndex = 0;
    std::string password;
    if (const RegKey key = RegKey::Open(HKEY_CURRENT_USER, kCddbKey, KEY_READ)) {
        ui_->c6023->setText(ReadHostText(key.get(), "ProxyHost"));
        ui_->c6000->setChecked(RegReadBool(key.get(), "UseProxy", false));
        const DWORD level = RegReadDword(key.get(), "ProtocolLevel", 5);
        // A stored level of 7 or more keeps the default.
        if (level < 7) ui_->c6022->setCurrentIndex(static_cast<int>(level) - kFirstLevel);
        ui_->c6024->setText(QString::number(RegReadDword(key.get(), "ProxyPort", 0)));
        // The spin box keeps the time-out within 1 to 100 seconds: 0 would
        // make every look-up fail at once.
        ui_->c6017->setValue(static_cast<int>(std::min<DWORD>(RegReadDword(key.get(), "TimeOut", 5000) / 1000, 100)));
        serverIndex = RegReadDword(key.get(), "ServerIndex", 0);
        ui_->c6001->setChecked(RegReadBool(key.get(), "ProxyCertification", false));
        QString user;
        RegReadString(key.get(), "ProxyUser", &user, 4096);
        ui_->c6029->setText(user);
        zodlg::ReadBinaryText(key.get(), "ProxyPassword", kMaxProxyPasswordBytes, &password);
    }
    LoadServerList();
    // An index past the list, such as one stored before the file shrank, falls back to the first
    // server.
    if (serverIndex >= servers_.Entries().size()) serverIndex = 0;
    ui_->c6018->setCurrentIndex(static_cast<int>(serverIndex));
    ShowEntry(static_cast<int>(serverIndex));
    // This enables or disables the proxy fields by the checkbox; with the proxy off it also
    // unchecks authentication.
    OnBnClickedUseProxy();
    // The password is unscrambled only here, after the proxy state is settled.
    if (!password.empty()) ui_->c6030->setText(QString::fromStdString(UnscrambledPassword(password)));
    // These run after OnBnClickedUseProxy, which may have unchecked authentication.
    ui_->c6029->setEnabled(ui_->c6001->isChecked());
    ui_->c6030->setEnabled(ui_->c6001->isChecked());
    // Until now, edits to the port and path fields do not offer the register and cancel buttons.
    ready_ = true;
    return true;
}

void CCDDBSetDlg::LoadServerList()
{
    servers_.Load();
    ShowServers(0);
}

void CCDDBSetDlg::ShowServers(int selection)
{
    ui_->c6018->clear();
    for (const ServerEntry& entry : servers_.Entries()) ui_->c6018->addItem(QString::fromStdString(entry.host));
    // With fewer entries the last is selected, for example 5 with three entries gives 2; an empty
    // list gives -1, which leaves nothing selected.
    ui_->c6018->setCurrentIndex(std::min(selection, ui_->c6018->count() - 1));
}

const ServerEntry* CCDDBSetDlg::Selected() const
{
    const int index = ui_->c6018->currentIndex();
    // Returns null when nothing is selected or the combo and the entries disagree.
    if (index < 0 || index >= static_cast<int>(servers_.Entries().size())) return nullptr;
    return &servers_.Entries()[static_cast<std::size_t>(index)];
}

// Shows the port and path of the entry, editable only for a user server.
void CCDDBSetDlg::ShowEntry(int index)
{
    // The first entry can never be deleted.
    ui_->c6008->setEnabled(index > 0);
    const ServerEntry* entry = Selected();
    ui_->c6090->setText(entry ? QString::fromStdString(entry->port) : QString());
    ui_->c6004->setText(entry ? QString::fromStdString(entry->path) : QString());
    // A read-only entry, or no entry, keeps both fields locked.
    ui_->c6090->setEnabled(entry && !entry->ReadOnly());
    ui_->c6004->setEnabled(entry && !entry->ReadOnly());
}

void CCDDBSetDlg::OnCbnSelchangeServer()
{
    ShowEntry(ui_->c6018->currentIndex());
    // Changing the selection drops the pending register and cancel offer.
    ui_->c6025->hide();
    ui_->c6026->hide();
}

void CCDDBSetDlg::OnBnClickedAddServer()
{
    ui_->c6008->setEnabled(false);
    // The host edit stands in place of the combo, and SaveUserServer reads the new host from it.
    ui_->c6018->hide();
    ui_->c6004->setEnabled(true);
    ui_->c6090->setEnabled(true);
    ui_->c6027->show();
    ui_->c6025->show();
    ui_->c6026->show();
    adding_ = true;
}

void CCDDBSetDlg::OnEnChangeServerField()
{
    if (!ready_) return;
    // Without an add under way, a change edits the selected server.
    ui_->c6025->show();
    ui_->c6026->show();
}

void CCDDBSetDlg::EndEditing()
{
    ui_->c6018->show();
    ui_->c6027->hide();
    ui_->c6025->hide();
    ui_->c6026->hide();
    // Clearing the host edit makes the next add start blank.
    ui_->c6027->clear();
    adding_ = false;
}

bool CCDDBSetDlg::SaveUserServer()
{
    const ServerEntry* entry = Selected();
    if (!adding_) {
        if (!entry) return false;
        // When editing, the selected host is copied into the host edit so that both modes read the
        // host from the same field.
        ui_->c6027->setText(QString::fromStdString(entry->host));
    }
    const std::string host = ui_->c6027->text().toStdString();
    const std::string port = ui_->c6090->text().toStdString();
    const std::string path = ui_->c6004->text().toStdString();
    // Any empty field refuses the save and leaves editing open.
    if (host.empty() || port.empty() || path.empty()) return false;

    const int index = ui_->c6018->currentIndex();
    // Failures of the user list are silent: the list shows what the file holds.
    // An added server goes to the end and the selection stays where it was,
    // on the default server too while that is shown.
    if (adding_) {
        servers_.Add(host, port, path);
    } else {
        // Editing changes only the port and path; the host stays.
        servers_.Edit(static_cast<std::size_t>(index), port, path);
    }
    EndEditing();
    // The same index is reselected, so after an add the new server, placed last, is not selected.
    ShowServers(index);
    ShowEntry(ui_->c6018->currentIndex());
    return true;
}

void CCDDBSetDlg::OnBnClickedRegisterServer() { SaveUserServer(); }

void CCDDBSetDlg::OnBnClickedCancelAdd()
{
    EndEditing();
    ShowEntry(ui_->c6018->currentIndex());
    // Both list buttons are shown again, whatever state the add left them in.
    ui_->c6007->show();
    ui_->c6008->show();
}

void CCDDBSetDlg::OnBnClickedDeleteServer()
{
    const int index = ui_->c6018->currentIndex();
    // When the list refuses the delete, nothing is redrawn.
    if (index < 0 || !servers_.Delete(static_cast<std::size_t>(index))) return;
    // Reusing the index selects the entry that moved up, or the new last entry: deleting index 4
    // of five selects index 3.
    ShowServers(index);
    ShowEntry(ui_->c6018->currentIndex());
}

bool CCDDBSetDlg::SearchServers()
{
    // The client reads the stored settings, so a stored proxy is used.
    CCddbClient client;
    CddbServer site;
    // The site list is always asked of the default server, whatever is selected.
    site.host = kDefaultCddbHost;
    site.port = kDefaultCddbPort;
    site.path = kDefaultCddbPath;
    std::vector<CddbServer> found;
    // A failed or empty answer leaves the list file and the combo untouched.
    if (!client.GetSites(site, &found) || found.empty()) return false;
    if (!servers_.WriteSites(found)) return false;
    // The index is taken before reloading so the same position can be kept when it still exists.
    const int index = ui_->c6018->currentIndex();
    servers_.Load();
    ShowServers(index < static_cast<int>(servers_.Entries().size()) ? index : 0);
    ShowEntry(ui_->c6018->currentIndex());
    return true;
}

void CCDDBSetDlg::OnBnClickedSearchServers()
{
    // The look-up blocks the window; the button tells why until it returns.
    ui_->c6003->setText(QString::fromUtf8("検索中"));
    // The look-up runs on this thread, so the new text is painted now or not until it ends.
    ui_->c6003->repaint();
    SearchServers();
    ui_->c6003->setText(QString::fromUtf8("サーバーを検索"));
}

void CCDDBSetDlg::ShowServerInfo()
{
    // The stored settings, not the fields being edited, name the server.
    CCddbClient client;
    const CddbServer server = client.ConfiguredServer();
    std::string motd;
    // A failed request may have left partial text, which is cleared so it does not reach the
    // report.
    if (!client.GetMotd(server, &motd)) motd.clear();
    CddbStat stat;
    const bool haveStat = client.Stat(server, &stat);
    const std::string report = ServerInfoReport(motd, haveStat ? &stat : nullptr);
    // This is empty only when both the message and the status failed.
    if (report.empty()) {
        MessageBox(this, QString::fromUtf8("接続に失敗しました。"), QString::fromUtf8("エラー"),
                   MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    MessageBox(this, QString::fromStdString(report), QString::fromStdString(server.host), MB_TOPMOST);
}

void CCDDBSetDlg::OnBnClickedConnect() { ShowServerInfo(); }

void CCDDBSetDlg::OnBnClickedUseProxy()
{
    const bool on = ui_->c6000->isChecked();
    ui_->c6023->setEnabled(on);
    ui_->c6024->setEnabled(on);
    ui_->c6001->setEnabled(on);
    // Turning the proxy off also turns off authentication, so OK stores it as off.
    if (!on) {
        ui_->c6001->setChecked(false);
        ui_->c6029->setEnabled(false);
        ui_->c6030->setEnabled(false);
    }
}

void CCDDBSetDlg::OnBnClickedProxyAuth()
{
    ui_->c6029->setEnabled(ui_->c6001->isChecked());
    ui_->c6030->setEnabled(ui_->c6001->isChecked());
}

void CCDDBSetDlg::OnBnClickedOk()
{
    const std::string typed = ui_->c6030->text().toStdString();
    // An empty password or one over kMaxProxyPasswordBytes bytes is stored as empty.
    const std::string password = typed.empty() || typed.size() > kMaxProxyPasswordBytes
                                     ? std::string()
                                     : ScrambledPassword(typed);
    // Creating rather than opening makes the key on first use.
    const RegKey key = RegKey::Create(HKEY_CURRENT_USER, kCddbKey, KEY_ALL_ACCESS);
    if (key) {
        registry::WriteBatch batch;
        // An unregistered new server does not count: the selected entry's
        // own port and path go with its host.
        const ServerEntry* entry = Selected();
        // While an add is open, the edits hold the unregistered server, so the selected entry's
        // own port and path are written with its host.
        const QString port = adding_ && entry ? QString::fromStdString(entry->port) : ui_->c6090->text();
        const QString path = adding_ && entry ? QString::fromStdString(entry->path) : ui_->c6004->text();
        if (ui_->c6022->currentIndex() >= 0)
            RegWriteDword(key.get(), "ProtocolLevel", static_cast<DWORD>(ui_->c6022->currentIndex() + kFirstLevel));
        // An invalid port writes nothing, so the stored port stays as it was.
        if (const DWORD number = PortOf(port)) RegWriteDword(key.get(), "ServerPort", number);
        RegWriteString(key.get(), "CDDBServer", ui_->c6018->currentText());
        RegWriteString(key.get(), "CDDBPath", path);
        RegWriteString(key.get(), "ProxyHost", ui_->c6023->text());
        if (const DWORD number = PortOf(ui_->c6024->text())) RegWriteDword(key.get(), "ProxyPort", number);
        // Seconds go back to milliseconds: 5 gives 5000.
        RegWriteDword(key.get(), "TimeOut", static_cast<DWORD>(ui_->c6017->value()) * 1000);
        RegWriteBool(key.get(), "UseProxy", ui_->c6000->isChecked());
        // With no selection (-1), index 0 is stored.
        RegWriteDword(key.get(), "ServerIndex", static_cast<DWORD>(std::max(ui_->c6018->currentIndex(), 0)));
        RegWriteBool(key.get(), "ProxyCertification", ui_->c6001->isChecked());
        RegWriteString(key.get(), "ProxyUser", ui_->c6029->text());
        zodlg::WriteBinaryText(key.get(), "ProxyPassword", password);
    }
    // The dialog closes with OK even when the key could not be created.
    accept();
}

void RunCddbSetDlg()
{
    // Returns without showing anything when dialogs cannot be shown.
    if (!zodlg::CanShowDialogs()) return;
    // The list folder is passed as the file system's bytes for its path.
    CCDDBSetDlg dialog(QFile::encodeName(GetListFilesFolder()).toStdString(), zodlg::CallerWindow());
    dialog.exec();
}
