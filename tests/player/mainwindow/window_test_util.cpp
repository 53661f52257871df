/*
 * Implements the main-window test helpers. The `Main` registry values are read and written through
 * OpenMain, and each handle is closed before returning. WindowTest::SetUp routes sound to a fake
 * sink, gives each test its own home and answers every message box with OK while recording it.
 * Open then builds a CountingMain, shows it and waits for the command line to be taken, and
 * TearDown closes the window before it drops the home and the answerer. Spin, SilentClip, Tap,
 * WaitPlaying and CutTexts serve the tests while a window is up.
 */
#include "window_test_util.h"

#include "platform/dialogs/dialogs.h"
#include "platform/mixer/fake.h"
#include "platform/realmedia/realmedia.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mwtest {

namespace {

// With `create`, the key is opened or made with full access. Otherwise it is only opened for
// reading. nullptr means failure, and the caller closes any handle it gets.
HKEY OpenMain(bool create)
{
    HKEY key = nullptr;
    if (create) {
        DWORD disposition = 0;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kMainKey, 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                           &disposition) != ERROR_SUCCESS)
            return nullptr;
        return key;
    }
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kMainKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

}  // namespace

void SetMainDword(const char* name, DWORD value)
{
    HKEY key = OpenMain(true);
    // A fatal assertion in a void helper leaves only this helper. The calling test goes on with
    // the failure recorded.
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(RegWriteDword(key, name, value));
    RegCloseKey(key);
}

void SetMainString(const char* name, const QString& text)
{
    HKEY key = OpenMain(true);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(RegWriteString(key, name, text));
    RegCloseKey(key);
}

std::optional<DWORD> MainDword(const char* name)
{
    HKEY key = OpenMain(false);
    if (!key) return std::nullopt;
    // The value is read straight into a DWORD. nullopt covers a missing key, a missing value and a
    // value of another type.
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

std::optional<QString> MainString(const char* name)
{
    HKEY key = OpenMain(false);
    if (!key) return std::nullopt;
    QString text;
    const LONG status = RegReadString(key, name, &text, 65536);
    RegCloseKey(key);
    // Any status other than success, a missing value included, gives nullopt rather than an empty
    // string.
    if (status != ERROR_SUCCESS) return std::nullopt;
    return text;
}

int MainValueCount()
{
    HKEY key = OpenMain(false);
    // -1 tells a missing key apart from a key with no values, which gives 0.
    if (!key) return -1;
    DWORD subKeys = 0, values = 0;
    const LONG status = RegQueryInfoKey(key, &subKeys, &values);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? static_cast<int>(values) : -1;
}

// The fixtures count as made once the marker file ".complete" exists among them.
bool FixturesMade() { return QFileInfo::exists(testutil::Fixture(QStringLiteral(".complete"))); }

QString Fixture(const char* name) { return testutil::Fixture(QString::fromLatin1(name)); }

bool MakeDir(const QString& path) { return QDir().mkpath(path); }

bool Link(const QString& target, const QString& link)
{
    // The link's folder is made first; QFile::link does not create folders.
    QDir().mkpath(QFileInfo(link).absolutePath());
    return QFile::link(target, link);
}

bool CopyWithHead(const QString& source, const QString& target, const QByteArray& head)
{
    QByteArray bytes = testutil::ReadFile(source);
    // A source shorter than `head` is grown first. For example, a 3-byte source and an 8-byte head
    // give a copy that is exactly the head.
    if (bytes.size() < head.size()) bytes.resize(head.size());
    bytes.replace(0, head.size(), head);
    return testutil::WriteFile(target, bytes);
}

void Spin()
{
    // processEvents outside a running loop does not carry out deleteLater, so deferred deletions
    // are sent by hand before and after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Returns as soon as nothing is pending (at most 20 ms while events keep coming).
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CountingMain::WndProc(TMessage& message)
{
    // A copy of the message is taken before handling, because the base handler gets the message by
    // reference. The count rises only after handling, so a test that sees it knows the message was
    // handled.
    const TMessage taken = message;
    TZoMain::WndProc(message);
    ++taken_[taken.Msg];
    // The timer id travels in WParam, so ticks are also counted per timer.
    if (taken.Msg == WM_TIMER) ++ticks_[static_cast<UINT>(taken.WParam)];
}

TickCount::TickCount(QTimer* timer)
{
    // `context_` is the receiver, so the connection ends with this object. Slots run in the order
    // they were connected, so each count follows the window's own handler.
    QObject::connect(timer, &QTimer::timeout, &context_, [this] { ++ticks_; });
}

void WindowTest::SetUp()
{
    // Sound goes to a fake sink that keeps time; the picture to the painted renderer.
    qputenv("ZORAVEL_AUDIO_SINK", "fakesink");
    // With no video sink named, the window uses the painted renderer.
    qunsetenv("ZORAVEL_VIDEO_SINK");
    home = std::make_unique<testutil::IsolatedHome>();
    // A modal box would wait for a user: it is recorded and answered.
    dialogs::SetMessageBoxAnswerer([this](const dialogs::MessageBoxCall& call) {
        messageBoxes << call.caption + ": " + call.text;
        // Every box is answered OK, so no test waits on a modal box.
        return IDOK;
    });
}

void WindowTest::TearDown()
{
    // The window closes first, so its settings are written into the isolated home and any box
    // shown on closing is still answered.
    Close();
    dialogs::SetMessageBoxAnswerer({});
    home.reset();
    qunsetenv("ZORAVEL_AUDIO_SINK");
}

TZoMain* WindowTest::Open(const QStringList& args)
{
    // Any earlier window is destroyed first; there is only ever one `w`.
    Close();
    w = std::make_unique<CountingMain>(args);
    w->show();
    // The command line is taken after the first paint.
    QElapsedTimer clock;
    clock.start();
    // The wait lasts at most 10 s. After that Open returns even if the command line is still
    // pending.
    while (w->Probe().StartupIntakePending() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return w.get();
}

void WindowTest::Close()
{
    w.reset();
    // Objects the window deleted later go now, before the next window or home.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int WindowTest::Taken(UINT msg) const
{
    // -1 with a failure when `w` is not a CountingMain, for example a window not made by Open.
    const auto* counting = dynamic_cast<const CountingMain*>(w.get());
    EXPECT_NE(counting, nullptr) << "the window was not made by Open";
    return counting ? counting->Taken(msg) : -1;
}

int WindowTest::TimerTicks(UINT id) const
{
    const auto* counting = dynamic_cast<const CountingMain*>(w.get());
    EXPECT_NE(counting, nullptr) << "the window was not made by Open";
    return counting ? counting->TimerTicks(id) : -1;
}

QString WindowTest::SilentClip(const QString& name, int milliseconds) const
{
    // 8000 samples a second, 2 bytes each: 2000 ms gives 32000 bytes and 1 ms gives 16. 8000 ×
    // milliseconds must stay below 2^32, so anything above 536870 ms overflows.
    const quint32 data = 8000u * static_cast<quint32>(milliseconds) / 1000u * 2u;
    QByteArray wav("RIFF");
    // RIFF fields are little-endian: lowest byte first.
    auto u32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&wav](quint16 v) { wav.append(static_cast<char>(v)).append(static_cast<char>(v >> 8)); };
    // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (8+16) and
    // the data header (8), 36 in all, plus the samples.
    u32(36 + data);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);       // PCM
    u16(1);       // mono
    u32(8000);    // samples per second
    u32(16000);   // bytes per second
    u16(2);       // bytes per sample
    u16(16);      // bits per sample
    wav.append("data");
    u32(data);
    // Zero samples are silence in 16-bit PCM.
    wav.append(QByteArray(static_cast<qsizetype>(data), '\0'));
    const QString path = Home(name);
    EXPECT_TRUE(testutil::WriteFile(path, wav));
    return path;
}

QStringList WindowTest::Paths() const
{
    QStringList paths;
    for (const TPlayListItem& item : w->PlayList().Items()) paths << item.Path;
    return paths;
}

void WindowTest::Tap(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QWidget* focus = QApplication::focusWidget();
    // A focused control only gets the key when it belongs to this window; otherwise the window
    // itself gets it.
    QWidget* target = focus && focus->window() == w.get() ? focus : w.get();
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
}

void WindowTest::UseRecordedMixer(std::shared_ptr<MixerWrites>& writes)
{
    // `writes` is captured by reference, so the caller's pointer must outlive every mixer the
    // window makes. Each new mixer points `writes` at its own backend's log.
    w->SetMixerFactory([&writes](CdVolumeControl* cd) {
        auto backend = std::make_unique<mixer::RecordingBackend>();
        backend->elements = {{"Master", 40000}, {"PCM", 30000}};
        writes = backend->writes;
        return std::make_unique<CAudioMixer>(std::move(backend), 0, cd);
    });
}

bool WindowTest::WaitPlaying(int timeoutMs)
{
    // A RealMedia clip counts once its control plays and knows a duration. Anything else needs a
    // running graph that is no longer starting.
    return testutil::WaitUntil(
        [this] {
            // A RealMedia clip plays through its control once it has opened.
            if (w->PlayState() == psPlaying && w->HasRealControl())
                return w->RealControl->GetPlayState() == realmedia::kStatePlaying && w->Duration() > 0;
            return w->PlayState() == psPlaying && w->Graph() && w->Graph()->State() == media::GraphState::Running &&
                   !w->Probe().IsGraphStarting();
        },
        timeoutMs);
}

QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    // '&' only marks a mnemonic and is not drawn, so it is not measured.
    const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Controls hidden within the window are skipped.
        if (!w->isVisibleTo(window)) continue;
        const QString name = w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Word-wrapped labels are skipped; they fit by wrapping, not by width.
            if (!label->wordWrap() && !label->text().isEmpty() && label->sizeHint().width() > label->width())
                cut << name + ": " + label->text();
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            // The size hint holds 4 pixels of room for the focus frame beside the text.
            if (w->sizeHint().width() - 4 > w->width()) cut << name + ": " + static_cast<QAbstractButton*>(w)->text();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The caption stands inside the button's frame.
            const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            // For example, a 60-pixel caption in a button with 2-pixel frames needs 64 pixels.
            if (button->fontMetrics().horizontalAdvance(plain(button->text())) + 2 * frame > button->width())
                cut << name + ": " + button->text();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            // Only the edit field is measured, because the arrow takes the rest of the combo's
            // width.
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            if (combo->fontMetrics().horizontalAdvance(combo->currentText()) > field.width())
                cut << name + ": " + combo->currentText();
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The title is allowed 8 pixels beside its text.
            if (box->fontMetrics().horizontalAdvance(plain(box->title())) + 8 > box->width())
                cut << name + ": " + box->title();
            const QRect inside = box->contentsRect();
            // Only direct children are checked, and a box is reported at most once as "frame".
            for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisibleTo(window) && !inside.contains(child->geometry())) {
                    cut << name + ": frame";
                    break;
                }
            }
        }
    }
    return cut;
}

CaptionLog::CaptionLog(TZoMain* window)
{
    // `context_` is the receiver, so recording stops when the log is destroyed.
    QObject::connect(window, &QWidget::windowTitleChanged, &context_, [this](const QString& t) { titles_ << t; });
}

}  // namespace mwtest
