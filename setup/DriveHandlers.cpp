// The verbs on the DVD and audio-CD drive types and the AutoPlay handlers
// for inserted DVD videos and audio CDs. The two media are one family: the
// CD's keys differ from the DVD's in names and in the case of "Shell" and
// "Command", which the desktop's own key spells so.
#include "setup/Registrations.h"

#include "common/Reghelp.h"

namespace zoset {

namespace {

// Under HKEY_LOCAL_MACHINE the medium's event key is this path plus EventHandlers and the event
// name, and the handler keys sit under kHandlers.
constexpr char kAutoplay[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers";
constexpr char kHandlers[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers";

// The names and texts of one medium in the registry; all of them point at string literals, so the
// references KeysOf returns stay valid.
struct MediumKeys {
    const char* driveType;    // "DVD"
    const char* shell;        // "DVD\shell"
    const char* verb;         // "DVD\shell\Play_with_Zoravel"
    const char* command;      // "...\command"
    const char* menuText;
    const char* word;         // the player's command word
    const char* event;        // the AutoPlay event of the medium
    const char* handler;
    const char* action;
};

// The two tables are built once, on the first call; any medium other than Medium::Dvd gets the
// CD's keys.
const MediumKeys& KeysOf(Medium medium)
{
    static const MediumKeys dvd{"DVD",
                                "DVD\\shell",
                                "DVD\\shell\\Play_with_Zoravel",
                                "DVD\\shell\\Play_with_Zoravel\\command",
                                "&Zoravel で再生",
                                "/DVD",
                                "PlayDVDMovieOnArrival",
                                "ZoravelDVDEventHandler",
                                "DVD ビデオの再生"};
    static const MediumKeys cd{"AudioCD",
                               "AudioCD\\Shell",
                               "AudioCD\\Shell\\Play_with_Zoravel",
                               "AudioCD\\Shell\\Play_with_Zoravel\\Command",
                               "Zoravel で再生",
                               "/CD",
                               "PlayCDAudioOnArrival",
                               "ZoravelCDOnArrival",
                               "オーディオ CD の再生"};
    return medium == Medium::Dvd ? dvd : cd;
}

std::string EventKey(Medium medium)
{
    return std::string(kAutoplay) + "\\EventHandlers\\" + KeysOf(medium).event;
}

}  // namespace

// The folder is joined to kPlayerName with no separator added, so it must already end with one.
// The %1 is left for the shell to fill in.
QString DriveCommand(const QString& folder, Medium medium)
{
    return QLatin1Char('"') + folder + QLatin1String(kPlayerName) + QStringLiteral("\" ") +
           QLatin1String(KeysOf(medium).word) + QStringLiteral(" %1");
}

QString HandlerName(Medium medium) { return QLatin1String(KeysOf(medium).handler); }

MediumState ReadMediumState(const QString& folder, Medium medium)
{
    const MediumKeys& k = KeysOf(medium);
    MediumState state;
    // Without the drive type's key the medium's whole group is closed, and nothing else is read.
    if (!RegKey::Open(HKEY_CLASSES_ROOT, k.driveType, KEY_READ)) {
        state.verbEnabled = state.autoPlayEnabled = false;
        state.groupAvailable = false;
        return state;
    }
    if (RegKey command = RegKey::Open(HKEY_CLASSES_ROOT, k.command, KEY_READ)) {
        QString text;
        // Case matters: two folders that differ only in case hold two copies.
        if (ReadSz(command.get(), nullptr, &text)) state.verb = text == DriveCommand(folder, medium);
    }
    RegKey event = RegKey::Open(HKEY_LOCAL_MACHINE, EventKey(medium).c_str(), KEY_READ);
    // A missing event key closes the AutoPlay box but leaves the verb as read; autoPlayAvailable
    // is not set, and FollowVerbBox checks it before opening the box.
    if (!event) {
        state.autoPlayEnabled = false;
        return state;
    }
    state.autoPlayAvailable = true;
    QString value;
    // Only the value's presence counts; AddAutoPlay writes it empty.
    state.autoPlay = ReadSz(event.get(), k.handler, &value);
    // With neither registered, the AutoPlay box starts closed, as FollowVerbBox closes it whenever
    // the verb box is unticked.
    if (!state.autoPlay && !state.verb) state.autoPlayEnabled = false;
    return state;
}

void AddVerb(const QString& folder, Medium medium)
{
    const MediumKeys& k = KeysOf(medium);
    RegKey verb = RegKey::Create(HKEY_CLASSES_ROOT, k.verb, KEY_ALL_ACCESS);
    if (!verb) return;
    // The menu texts are not ASCII, so they are read from the literals as UTF-8.
    RegWriteString(verb.get(), nullptr, QString::fromUtf8(k.menuText));
    RegKey command = RegKey::Create(HKEY_CLASSES_ROOT, k.command, KEY_ALL_ACCESS);
    // The command is written only after the verb key exists, so a failed verb leaves nothing
    // behind.
    if (command) RegWriteString(command.get(), nullptr, DriveCommand(folder, medium));
}

void AddAutoPlay(const QString& folder, Medium medium)
{
    const MediumKeys& k = KeysOf(medium);
    // The event key is opened, not created, so the value is written only where the desktop's event
    // exists.
    if (RegKey event = RegKey::Open(HKEY_LOCAL_MACHINE, EventKey(medium).c_str(), KEY_ALL_ACCESS))
        RegWriteString(event.get(), k.handler, QString());
    // The handler key is created only under an existing Handlers key. CreateSystemKeys makes that
    // key for DVD only.
    if (!RegKey::Open(HKEY_LOCAL_MACHINE, kHandlers, KEY_READ)) return;
    RegKey handler = RegKey::Create(HKEY_LOCAL_MACHINE, (std::string(kHandlers) + "\\" + k.handler).c_str(), KEY_ALL_ACCESS);
    if (!handler) return;
    RegWriteString(handler.get(), "Action", QString::fromUtf8(k.action));
    RegWriteString(handler.get(), "Provider", QStringLiteral("Zoravel"));
    // The handler starts the drive type's Play_with_Zoravel verb, so it works only together with
    // what AddVerb writes.
    RegWriteString(handler.get(), "InvokeProgID", QLatin1String(k.driveType));
    RegWriteString(handler.get(), "InvokeVerb", QStringLiteral("Play_with_Zoravel"));
    RegWriteString(handler.get(), "DefaultIcon", folder + QLatin1String(kPlayerName) + QStringLiteral(",0"));
}

void RemoveVerb(Medium medium)
{
    RegKey shell = RegKey::Open(HKEY_CLASSES_ROOT, KeysOf(medium).shell, KEY_ALL_ACCESS);
    if (!shell) return;
    // The form with blanks is what earlier releases wrote.
    RegDeleteKey(shell.get(), "Play with Zoravel");
    RegDeleteKey(shell.get(), "Play_with_Zoravel");
}

void RemoveAutoPlay(Medium medium)
{
    const MediumKeys& k = KeysOf(medium);
    if (RegKey event = RegKey::Open(HKEY_LOCAL_MACHINE, EventKey(medium).c_str(), KEY_ALL_ACCESS))
        RegDeleteValue(event.get(), k.handler);
    if (RegKey handlers = RegKey::Open(HKEY_LOCAL_MACHINE, kHandlers, KEY_ALL_ACCESS))
        RegDeleteKey(handlers.get(), k.handler);
}

bool HasVerb(Medium medium)
{
    RegKey command = RegKey::Open(HKEY_CLASSES_ROOT, KeysOf(medium).command, KEY_READ);
    QString text;
    if (!command || !ReadSz(command.get(), nullptr, &text)) return false;
    // The program stands between the first quote and the one before the
    // command word: a folder name may hold quotes of its own.
    const qsizetype end = text.lastIndexOf(QLatin1Char('"'));
    // Unlike ReadMediumState, any program that NamesPlayer accepts counts, whatever its folder.
    return text.startsWith(QLatin1Char('"')) && end > 0 && NamesPlayer(text.mid(1, end - 1));
}

bool HasAutoPlay(Medium medium)
{
    RegKey event = RegKey::Open(HKEY_LOCAL_MACHINE, EventKey(medium).c_str(), KEY_READ);
    QString value;
    // True when the handler value exists at all, whatever it holds.
    return event && ReadSz(event.get(), KeysOf(medium).handler, &value);
}

void CreateSystemKeys(bool knowsDvdVideo, bool knowsAudioCd)
{
    // Creating keys that are already there is harmless here, and the returned keys are dropped at
    // once.
    const auto make = [](HKEY root, const std::string& path) { RegKey::Create(root, path.c_str(), KEY_ALL_ACCESS); };
    if (knowsDvdVideo) {
        make(HKEY_CLASSES_ROOT, KeysOf(Medium::Dvd).shell);
        make(HKEY_LOCAL_MACHINE, EventKey(Medium::Dvd));
        make(HKEY_LOCAL_MACHINE, kHandlers);
    }
    if (knowsAudioCd) {
        make(HKEY_CLASSES_ROOT, KeysOf(Medium::Cd).shell);
        make(HKEY_LOCAL_MACHINE, EventKey(Medium::Cd));
    }
}

}  // namespace zoset
