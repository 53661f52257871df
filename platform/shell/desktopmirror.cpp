#include "platform/shell/desktopmirror.h"

#include "platform/files/statefile.h"
#include "platform/shell/mimeapps.h"
#include "platform/shell/shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace shell {

namespace {

constexpr char kDvdType[] = "x-content/video-dvd";
constexpr char kCdType[] = "x-content/audio-cdda";
constexpr char kListType[] = "application/x-zoravel-list";
constexpr char kM2pType[] = "video/x-zoravel-m2p";

// Icons are found by a theme only in a folder of their context.
QString IconPath(const QString& name)
{
    const bool fileType = name == QLatin1String("zoravel-media") || name == QLatin1String("zoravel-list");
    return DataHome() + QStringLiteral("/icons/hicolor/48x48/") +
           (fileType ? QStringLiteral("mimetypes/") : QStringLiteral("apps/")) + name + QStringLiteral(".png");
}

QByteArray ReadWhole(const QString& path)
{
    if (path.isEmpty()) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ExecLine(const QString& folder, const QString& arguments)
{
    return ExecProgram(folder + QStringLiteral("Zorvi")) + QLatin1Char(' ') + arguments;
}

QByteArray DesktopEntry(const QString& comment, const QString& exec, const QStringList& types)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Zoravel\n");
    text += QStringLiteral("Comment=") + comment + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    text += QStringLiteral("Icon=zoravel\nNoDisplay=true\n");
    text += QStringLiteral("MimeType=") + types.join(QLatin1Char(';')) + QStringLiteral(";\n");
    return text.toUtf8();
}

QString IconNameOf(int index) { return index == 2 ? QStringLiteral("zoravel-list") : QStringLiteral("zoravel-media"); }

// Our MIME package: the types that are ours while their extension names a
// type, and the player's icons on the types that show them. Empty when
// there is nothing in it.
QByteArray MimePackage(const MirrorState& state, QSet<QString>* iconsUsed)
{
    QMap<QString, QString> iconOf;   // type -> icon name, in a stable order
    for (const MirrorExtension& e : state.extensions) {
        if (e.iconIndex == 0) continue;
        for (const QString& type : MimeTypesForExtension(e.extension)) iconOf.insert(type, IconNameOf(e.iconIndex));
    }
    QString body;
    const auto iconLine = [&](const QString& type) {
        const auto it = iconOf.constFind(type);
        if (it == iconOf.constEnd()) return QString();
        iconsUsed->insert(*it);
        return QStringLiteral("    <icon name=\"%1\"/>\n").arg(*it);
    };
    QSet<QString> written;
    if (state.listTypeNamed) {
        const QString type = QLatin1String(kListType);
        body += QStringLiteral("  <mime-type type=\"%1\">\n").arg(type);
        if (!state.listDescription.isEmpty())
            body += QStringLiteral("    <comment>%1</comment>\n").arg(state.listDescription.toHtmlEscaped());
        body += QStringLiteral("    <glob pattern=\"*.zol\"/>\n") + iconLine(type) + QStringLiteral("  </mime-type>\n");
        written.insert(type);
    }
    if (state.m2pTypeNamed) {
        const QString type = QLatin1String(kM2pType);
        body += QStringLiteral("  <mime-type type=\"%1\">\n").arg(type);
        body += QStringLiteral("    <sub-class-of type=\"video/mpeg\"/>\n    <glob pattern=\"*.m2p\"/>\n");
        body += iconLine(type) + QStringLiteral("  </mime-type>\n");
        written.insert(type);
    }
    for (auto it = iconOf.constBegin(); it != iconOf.constEnd(); ++it) {
        // Our own types are in the package only while their extension names them.
        if (written.contains(it.key()) || it.key() == QLatin1String(kListType) || it.key() == QLatin1String(kM2pType))
            continue;
        body += QStringLiteral("  <mime-type type=\"%1\">\n").arg(it.key()) + iconLine(it.key()) +
                QStringLiteral("  </mime-type>\n");
    }
    if (body.isEmpty()) return {};
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n") +
            body + QStringLiteral("</mime-info>\n"))
        .toUtf8();
}

}  // namespace

QString ApplicationsFolder() { return DataHome() + QStringLiteral("/applications"); }

QString MimeFolder() { return DataHome() + QStringLiteral("/mime"); }

void RemoveStaleMirrorTemporaries()
{
    // Only our own files' temporaries: the folders are shared with the rest of the desktop.
    QStringList paths{ApplicationsFolder() + QLatin1Char('/') + QLatin1String(kPlayerEntry),
                      ApplicationsFolder() + QLatin1Char('/') + QLatin1String(kDvdEntry),
                      ApplicationsFolder() + QLatin1Char('/') + QLatin1String(kCdEntry),
                      MimeFolder() + QStringLiteral("/packages/Zoravel.xml"), MimeAppsPath()};
    for (const char* icon : {"zoravel", "zoravel-setup", "zoravel-media", "zoravel-list"}) paths << IconPath(QLatin1String(icon));
    const QString menu = ApplicationsFolder() + QLatin1Char('/') + QLatin1String(kMenuFolder) + QLatin1Char('/');
    paths << menu + QLatin1String(kMenuPlayer) << menu + QLatin1String(kMenuSetup)
          << LauncherFolderPath(LauncherFolder::kSendTo) + QLatin1Char('/') + QLatin1String(kSendToScript)
          << ServiceMenuFolder() + QLatin1Char('/') + QLatin1String(kServiceMenu);
    if (const QString desktop = LauncherFolderPath(LauncherFolder::kDesktop); !desktop.isEmpty())
        paths << desktop + QLatin1Char('/') + QLatin1String(kDesktopLauncher);
    for (const QString& path : paths) {
        const QFileInfo file(path);
        statefile::RemoveStaleTemporaries(QFile::encodeName(file.absolutePath()).toStdString(),
                                          QFile::encodeName(file.fileName()).toStdString());
    }
}

QStringList MimeTypesForExtension(const QString& extension)
{
    static const QMap<QString, QStringList> types{
        {".mpg", {"video/mpeg"}},
        {".m2p", {kM2pType}},
        {".avi", {"video/x-msvideo"}},
        {".asf", {"application/vnd.ms-asf"}},
        {".wmv", {"video/x-ms-wmv"}},
        {".mp3", {"audio/mpeg"}},
        {".wma", {"audio/x-ms-wma"}},
        {".wav", {"audio/x-wav"}},
        {".mid", {"audio/midi"}},
        {".aif", {"audio/x-aiff"}},
        {".rm", {"application/vnd.rn-realmedia"}},
        {".rmvb", {"application/vnd.rn-realmedia"}},
        {".ra", {"audio/vnd.rn-realaudio"}},
        {".m3u", {"audio/x-mpegurl", "application/vnd.apple.mpegurl"}},
        {".zol", {kListType}},
    };
    // The desktop matches a default by the type's own name, not an alias.
    const QMimeDatabase database;
    QStringList names;
    for (const QString& fallback : types.value(extension)) {
        const QMimeType type = database.mimeTypeForName(fallback);
        const QString name = type.isValid() ? type.name() : fallback;
        if (!names.contains(name)) names << name;
    }
    return names;
}

QString ExecProgram(const QString& program)
{
    // Quoted only where the desktop entry specification asks for it: xdg-utils
    // takes the first word of the line as it stands, quotes and all, and
    // looks for a program of that name.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); });
    QString word;
    if (quote) word += QLatin1Char('"');
    for (const QChar c : program) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            word += QLatin1Char('\\');
        // A lone "%" would start a field code, quoted or not.
        if (c == QLatin1Char('%')) word += QLatin1Char('%');
        word += c;
    }
    if (quote) word += QLatin1Char('"');
    // The key file's own escaping of the value comes on top of the quoting:
    // a bare "\"" would be an invalid escape, and the whole line rejected.
    return KeyValue(word);
}

QString KeyValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

MirrorFailures DesktopMirror::Follow(const MirrorState& state)
{
    MirrorFailures failures;
    const auto note = [&failures](const QString& path, bool* part) {
        *part = true;
        if (!failures.files.contains(path)) failures.files << path;
    };
    // Writes or removes one file; `changedFlag` (when given) learns that it changed.
    const auto follow = [&](const QString& path, const QByteArray& content, bool* changedFlag, bool* part) {
        bool changed = false;
        const bool ok = WriteOrRemove(path, content, &changed);
        if (changedFlag) *changedFlag |= changed;
        if (!ok) note(path, part);
        return ok;
    };

    const QString apps = ApplicationsFolder() + QLatin1Char('/');
    QStringList types;
    for (const MirrorExtension& e : state.extensions) {
        if (!e.associated) continue;
        for (const QString& type : MimeTypesForExtension(e.extension))
            if (!types.contains(type)) types << type;
    }
    // Several selected files arrive as one start, in their order.
    const QByteArray player = types.isEmpty() ? QByteArray()
                                              : DesktopEntry(QStringLiteral("Zoravel で再生"),
                                                             ExecLine(state.programFolder, QStringLiteral("%F")), types);
    const QByteArray dvd = state.dvdVerb || state.dvdAutoPlay
                               ? DesktopEntry(QStringLiteral("DVD ビデオの再生"),
                                              ExecLine(state.programFolder, QStringLiteral("/DVD %f")), {kDvdType})
                               : QByteArray();
    const QByteArray cd = state.cdVerb || state.cdAutoPlay
                              ? DesktopEntry(QStringLiteral("オーディオ CD の再生"),
                                             ExecLine(state.programFolder, QStringLiteral("/CD %u")), {kCdType})
                              : QByteArray();
    Written written;
    written.player = follow(apps + QLatin1String(kPlayerEntry), player, &entriesChanged_, &failures.playerEntry);
    written.dvd = follow(apps + QLatin1String(kDvdEntry), dvd, &entriesChanged_, &failures.dvdEntry);
    written.cd = follow(apps + QLatin1String(kCdEntry), cd, &entriesChanged_, &failures.cdEntry);

    QSet<QString> icons;
    follow(MimeFolder() + QStringLiteral("/packages/Zoravel.xml"), MimePackage(state, &icons), &mimeChanged_,
           &failures.package);
    if (!player.isEmpty() || !dvd.isEmpty() || !cd.isEmpty()) icons.insert(QStringLiteral("zoravel"));
    for (const QString& icon : state.launcherIcons) icons.insert(icon);
    for (const char* name : {"zoravel", "zoravel-setup", "zoravel-media", "zoravel-list"}) {
        const QString icon = QLatin1String(name);
        follow(IconPath(icon), icons.contains(icon) ? ReadWhole(state.iconFiles.value(icon)) : QByteArray(), nullptr,
               &failures.package);
    }
    FollowDefaults(state, written, &failures);
    return failures;
}

void DesktopMirror::FollowDefaults(const MirrorState& state, const Written& written, MirrorFailures* failures)
{
    // Each type the player may handle, with our entry for it, whether the
    // player handles it now, whether this step just made it do so, and
    // whether the entry stands written as wanted.
    struct Handled {
        QString entry;
        bool wanted = false;
        bool turnedOn = false;
        bool entryWritten = true;
    };
    QMap<QString, Handled> handled;
    for (const MirrorExtension& e : state.extensions) {
        const bool turnedOn = e.associated && state.extensionsTurnedOn.contains(e.extension);
        for (const QString& type : MimeTypesForExtension(e.extension)) {
            Handled& h = handled[type];
            h.entry = QLatin1String(kPlayerEntry);
            h.wanted |= e.associated;
            h.turnedOn |= turnedOn;
            h.entryWritten = written.player;
        }
    }
    handled[QLatin1String(kDvdType)] =
        Handled{QLatin1String(kDvdEntry), state.dvdAutoPlay, state.dvdAutoPlay && state.dvdAutoPlayTurnedOn, written.dvd};
    handled[QLatin1String(kCdType)] =
        Handled{QLatin1String(kCdEntry), state.cdAutoPlay, state.cdAutoPlay && state.cdAutoPlayTurnedOn, written.cd};

    // The kept defaults change only once mimeapps.list holds what they
    // stand beside: a failed write must not leave a back-up of a default
    // that was never replaced.
    struct KeptChange {
        QString type;
        bool remove = false;
        QString text;
    };
    QList<KeptChange> keptChanges;
    const QString path = MimeAppsPath();
    const QString before = QString::fromUtf8(ReadWhole(path));
    QString text = before;
    for (auto it = handled.constBegin(); it != handled.constEnd(); ++it) {
        const QString& type = it.key();
        const Handled& h = it.value();
        // A default names only an entry that is there: while our entry could
        // not be written, the type keeps whatever it had.
        if (h.wanted && !h.entryWritten) continue;
        QString kept, current;
        const bool isKept = kept_.Get(type, &kept);
        const bool hasLine = FindDefaultApplication(text, type, &current);
        const bool ours = hasLine && NamesDefault(current, h.entry);
        if (h.wanted && (!isKept || h.turnedOn)) {
            // Our own line is never what goes back.
            if (!isKept) keptChanges.append({type, false, hasLine && !ours ? current : QString()});
            if (!ours) text = SetDefaultApplication(text, type, &h.entry);
        } else if (!h.wanted && isKept) {
            if (ours) text = SetDefaultApplication(text, type, kept.isEmpty() ? nullptr : &kept);
            keptChanges.append({type, true, QString()});
        }
    }
    if (text != before) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (statefile::WriteAtomically(QFile::encodeName(path).toStdString(), text.toUtf8().toStdString()) != 0) {
            failures->defaults = true;
            if (!failures->files.contains(path)) failures->files << path;
            return;
        }
    }
    for (const KeptChange& change : keptChanges) {
        if (change.remove)
            kept_.Remove(change.type);
        else
            kept_.Set(change.type, change.text);
    }
}

bool DesktopMirror::WriteOrRemove(const QString& path, const QByteArray& content, bool* changed)
{
    bool dummy = false;
    bool& done = changed ? *changed : dummy;
    done = false;
    const QFileInfo info(path);
    if (content.isEmpty()) {
        if (!info.exists() && !info.isSymLink()) return true;
        done = QFile::remove(path);
        return done;
    }
    if (info.exists() && ReadWhole(path) == content) return true;
    QDir().mkpath(info.absolutePath());
    done = statefile::WriteAtomically(QFile::encodeName(path).toStdString(), content.toStdString()) == 0;
    return done;
}

// The updaters' run: one child process at a time, under one deadline.
class DesktopMirror::Updaters {
public:
    struct Step {
        QString name;      // as the user knows the tool
        QString program;   // its path
        QString folder;
    };

    Updaters(QList<Step> steps, int limitMs, std::function<void(const QString&)> done)
        : steps_(std::move(steps)), done_(std::move(done))
    {
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] { TimedOut(); });
        deadline_.start(limitMs);
        Next();
    }

    ~Updaters()
    {
        // The mirror goes while a tool runs: its end must not call back into
        // what is being destroyed.
        if (!process_) return;
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(1000);
    }

    bool Running() const { return !finished_; }

private:
    void Next()
    {
        if (steps_.isEmpty()) return Finish();
        const Step step = steps_.takeFirst();
        current_ = step.name;
        process_ = std::make_unique<QProcess>();
        process_->setStandardOutputFile(QProcess::nullDevice());
        QProcess* process = process_.get();
        QObject::connect(process, &QProcess::finished, process, [this](int code, QProcess::ExitStatus status) {
            Ended(status == QProcess::NormalExit && code == 0);
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) Ended(false);
        });
        process->start(step.program, {step.folder});
    }

    void Ended(bool ok)
    {
        if (finished_ || !process_) return;
        if (!ok) {
            // The tool's own words say what went wrong; its last lines are enough.
            QStringList lines = QString::fromLocal8Bit(process_->readAllStandardError()).trimmed().split(QLatin1Char('\n'));
            while (lines.size() > 5) lines.removeFirst();
            Fail(QStringLiteral("%1 が失敗しました。").arg(current_), lines.join(QLatin1Char('\n')).trimmed());
        }
        // Deleted from the event loop: this runs inside one of its signals.
        process_.release()->deleteLater();
        Next();
    }

    void TimedOut()
    {
        if (finished_) return;
        if (process_) {
            QProcess* process = process_.release();
            process->disconnect();
            process->kill();
            // Reaped when it has ended, without waiting here.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            Fail(QStringLiteral("%1 が %2 秒以内に終わりませんでした。")
                     .arg(current_)
                     .arg(deadline_.interval() / 1000),
                 QString());
        }
        steps_.clear();
        Finish();
    }

    void Fail(const QString& what, const QString& detail)
    {
        if (!failure_.isEmpty()) failure_ += QLatin1Char('\n');
        failure_ += what;
        if (!detail.isEmpty()) failure_ += QLatin1Char('\n') + detail;
    }

    void Finish()
    {
        if (finished_) return;
        finished_ = true;
        deadline_.stop();
        // Told from the event loop, never from inside the caller's own call.
        QTimer::singleShot(0, &deadline_, [done = done_, failure = failure_] { done(failure); });
    }

    QList<Step> steps_;
    std::function<void(const QString&)> done_;
    std::unique_ptr<QProcess> process_;
    QString current_;
    QString failure_;
    QTimer deadline_;
    bool finished_ = false;
};

DesktopMirror::DesktopMirror(KeptDefaults& kept) : kept_(kept) {}

DesktopMirror::~DesktopMirror() = default;

void DesktopMirror::RunUpdaters(std::function<void(const QString& failure)> done, int limitMs)
{
    QList<Updaters::Step> steps;
    const auto add = [&steps](const char* program, const QString& folder) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(program));
        if (!path.isEmpty() && QFileInfo(folder).isDir()) steps.append({QLatin1String(program), path, folder});
    };
    if (entriesChanged_) add("update-desktop-database", ApplicationsFolder());
    if (mimeChanged_) add("update-mime-database", MimeFolder());
    entriesChanged_ = mimeChanged_ = false;
    updaters_ = std::make_unique<Updaters>(std::move(steps), limitMs, std::move(done));
}

bool DesktopMirror::UpdatersRunning() const { return updaters_ && updaters_->Running(); }

}  // namespace shell
