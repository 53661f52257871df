// Opening one media item: the kind flags from the first bytes, then from the
// extension; the file's DOS stamp; what cannot be played.
#include "platform/dialogs/filedialogs.h"
#include "platform/paths/paths.h"
#include "player/units/Opendialogex.h"
#include "window_test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QTreeView>

using namespace mwtest;

namespace {

// One flag per kind query on the window; a default Kind has all five false and is the expectation
// for items that take no flag, such as an AVI or a WAV.
struct Kind {
    bool mpeg = false, mp3 = false, windowsMedia = false, still = false, real = false;
};

// Reads the five queries in the same order as Kind's fields, so the braced return fills mpeg, mp3,
// windowsMedia, still and real in turn.
Kind KindOf(const TZoMain* w)
{
    return {w->IsMpegFile(), w->IsMp3File(), w->IsWindowsMediaFile(), w->IsStillPicture(), w->IsRealMediaFile()};
}

void ExpectKind(const TZoMain* w, const Kind& want)
{
    // Each flag is compared on its own with the query's name streamed after it, so a failure says
    // which flag differs instead of reporting one unequal struct.
    const Kind got = KindOf(w);
    EXPECT_EQ(got.mpeg, want.mpeg) << "IsMpegFile";
    EXPECT_EQ(got.mp3, want.mp3) << "IsMp3File";
    EXPECT_EQ(got.windowsMedia, want.windowsMedia) << "IsWindowsMediaFile";
    EXPECT_EQ(got.still, want.still) << "StillPicture";
    EXPECT_EQ(got.real, want.real) << "RealMedia";
}

// Each maker sets exactly one flag, because every case below expects at most one kind.
Kind Mpeg() { Kind k; k.mpeg = true; return k; }
Kind Mp3() { Kind k; k.mp3 = true; return k; }
Kind WindowsMedia() { Kind k; k.windowsMedia = true; return k; }
Kind Still() { Kind k; k.still = true; return k; }
Kind Real() { Kind k; k.real = true; return k; }

class Opening : public WindowTest {
protected:
    // OpenCommand derives from this fixture, so the skip also covers its tests; the base SetUp
    // runs first so the skip leaves the fixture in its set-up state.
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!FixturesMade()) GTEST_SKIP() << "media fixtures not made";
    }
    // A copy of a fixture under another name.
    QString CopyAs(const char* fixture, const QString& name)
    {
        // QFile::copy does not overwrite, so a name already in the home folder fails the EXPECT,
        // but the path is still returned and the case goes on.
        const QString path = Home(name);
        EXPECT_TRUE(QFile::copy(Fixture(fixture), path)) << name;
        return path;
    }
    // The path as the only entry of the list, opened.
    void Play(const QString& path)
    {
        // Closing and resetting the controls first keeps the previous item's graph and kind flags
        // from carrying over into this check; the path then becomes a list entry and is opened.
        w->CloseMedia();
        w->UpdateControlsForMedia(false);
        w->AddPathOrPlayList(path);
        w->PlayListItem(false, false);
    }
};

// Every name carries an extension that says nothing (.bin, .dat) or the wrong thing (.mpg on an
// AVI), so any flag that comes up was set by the leading bytes.
TEST_F(Opening, FirstBytesDecideWhateverTheExtension)
{
    Open();
    struct Case {
        const char* fixture;
        const char* name;
        Kind kind;
    } cases[] = {
        {"mpeg1.mpg", "pack.bin", Mpeg()},          // 00 00 01 BA
        {"video.m1v", "sequence.dat", Mpeg()},      // 00 00 01 B3
        {"clip.wmv", "asf.bin", WindowsMedia()},    // ASF header object
        {"picture.gif", "picture.dat", Still()},    // GIF
        {"plain.mp3", "frames.bin", Mp3()},         // FF FB
        {"tagged.mp3", "tagged.dat", Mp3()},        // "ID3" 03
        {"clip.rm", "real.bin", Real()},            // ".RMF"
        {"avi_as.mpg", "avi.mpg", Kind()},          // RIFF AVI: no flag, even as .mpg
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play(CopyAs(c.fixture, c.name));
        ExpectKind(w.get(), c.kind);
        EXPECT_TRUE(WaitPlaying()) << Caption();
    }
}

TEST_F(Opening, RiffKindsAndHeadersThatDecideNothing)
{
    Open();
    // Video CD: RIFF with CDXA; RIFF with RMP3data is MP3. Both stop the checks.
    const QString vcd = CopyAs("mpeg1.mpg", "vcd.dat");
    w->AddPathOrPlayList(vcd);
    // The header literals hold NUL bytes, so the length 16 is passed explicitly; "RIFF" + four
    // size bytes + "CDXA" + "fmt " is 4 + 4 + 4 + 4 = 16.
    w->OpenByFileType(vcd, QByteArray("RIFF\x10\0\0\0CDXAfmt ", 16));
    ExpectKind(w.get(), Mpeg());
    EXPECT_TRUE(WaitPlaying());
    w->CloseMedia();

    const QString rmp3 = CopyAs("plain.mp3", "rmp3.mpg");
    // "RIFF" + four size bytes + "RMP3data" is again 16 bytes; the .mpg name shows that these
    // bytes, not the extension, make it MP3.
    w->OpenByFileType(rmp3, QByteArray("RIFF\x10\0\0\0RMP3data", 16));
    ExpectKind(w.get(), Mp3());
    EXPECT_TRUE(WaitPlaying());
    w->CloseMedia();

    // 00 00 00 20 is no MPEG start code: the extension decides (none here).
    w->OpenByFileType(Fixture("clip.avi"), QByteArray("\0\0\0\x20" "ftypisom\0\0\0\0", 16));
    ExpectKind(w.get(), Kind());
    EXPECT_TRUE(WaitPlaying());
}

TEST_F(Opening, ExtensionsDecideWhenTheBytesDoNot)
{
    Open();
    // "ID3" with version 4 is not taken by its bytes; ".mp3" makes it MP3.
    const QString v4 = Home("v4.mp3");
    // The fixture's content is kept but its head is given version 4 where the tagged fixture
    // carries version 3, so only the ".mp3" name can flag it.
    ASSERT_TRUE(CopyWithHead(Fixture("tagged.mp3"), v4, QByteArray("ID3\x04", 4)));
    Play(v4);
    ExpectKind(w.get(), Mp3());
    EXPECT_TRUE(WaitPlaying()) << Caption();

    const QString v4other = Home("v4.snd");
    ASSERT_TRUE(CopyWithHead(Fixture("tagged.mp3"), v4other, QByteArray("ID3\x04", 4)));
    Play(v4other);
    // Neither the bytes nor a ".snd" name set a flag; playing is not checked here.
    ExpectKind(w.get(), Kind());

    const struct {
        const char* ext;
        const char* fixture;
        Kind kind;
    } byExtension[] = {{"mp3", "tone.wav", Mp3()},         {"mpg", "mpeg1.mpg", Mpeg()},
                       {"mpeg", "mpeg1.mpg", Mpeg()},      {"m2p", "mpeg2.m2p", Mpeg()},
                       {"m1v", "video.m1v", Mpeg()},       {"MPG", "mpeg1.mpg", Mpeg()},
                       {"wmv", "clip.wmv", WindowsMedia()}, {"asf", "clip.wmv", WindowsMedia()},
                       {"wma", "sound.wma", WindowsMedia()}, {"wm", "clip.wmv", WindowsMedia()},
                       {"rm", "clip.rm", Real()},          {"ra", "clip.rm", Real()},
                       {"rmvb", "clip.rm", Real()},        {"wav", "tone.wav", Kind()}};
    // Sixteen zero bytes match no signature, so each flag comes from the name alone: "MPG" shows
    // the match ignores case, "wav" gives no flag, and tone.wav named ".mp3" is flagged MP3 yet
    // must still play.
    for (const auto& c : byExtension) {
        SCOPED_TRACE(c.ext);
        // The header handed over decides nothing; the name does.
        const QString path = CopyAs(c.fixture, QStringLiteral("byname.") + c.ext);
        w->CloseMedia();
        w->OpenByFileType(path, QByteArray(16, '\0'));
        ExpectKind(w.get(), c.kind);
        EXPECT_TRUE(WaitPlaying()) << Caption();
        w->CloseMedia();
        // Removing the copy keeps the home folder free for the next extension, since CopyAs cannot
        // overwrite.
        QFile::remove(path);
    }
}

TEST_F(Opening, RealMediaGoesToTheFileGraphWithUseRMDSF)
{
    const QString rm = Fixture("clip.rm");
    Open();
    Play(rm);
    EXPECT_TRUE(w->IsRealMediaFile());
    EXPECT_TRUE(WaitPlaying()) << Caption();
    Close();

    // The setting is stored between Close and Open so the new window reads it; with it the same
    // file, and a missing ".rmvb" judged by name, no longer take the RealMedia flag.
    SetMainDword("UseRMDSF", 1);
    Open();
    Play(rm);
    EXPECT_FALSE(w->IsRealMediaFile());
    EXPECT_TRUE(WaitPlaying()) << Caption();
    w->CloseMedia();
    w->OpenByFileType(Home("none.rmvb"), QByteArray(16, '\0'));
    EXPECT_FALSE(w->IsRealMediaFile());
}

TEST_F(Opening, OpenedFileLeavesItsDosStampInTheTag)
{
    const QString path = CopyAs("tone.wav", "stamped.wav");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)), QFileDevice::FileModificationTime));
    }
    // DOS date in the high word: (2021-1980)<<9 | 3<<5 | 4 = 20992 + 96 + 4 = 21092; time in the
    // low word: 5<<11 | 6<<5 | 8/2 = 10240 + 192 + 4 = 10436; so 21092 × 65536 + 10436 =
    // 1382295748, which fits an int. Eight seconds is even, so halving loses nothing.
    const int expected = static_cast<int>((((2021u - 1980u) << 9 | 3u << 5 | 4u) << 16) | (5u << 11 | 6u << 5 | 4u));
    Open();
    Play(path);
    EXPECT_EQ(w->FileStamp(), expected);
    // The platform helper must agree with the window's value for the same file.
    EXPECT_EQ(w->FileStamp(), GetFileDosDateTime(path));

    // A file that cannot be read has none.
    w->CloseMedia();
    w->UpdateControlsForMedia(false);
    // A path that does not exist leaves -1 as the stamp.
    w->OpenFileActivated(Home("missing.wav"));
    EXPECT_EQ(w->FileStamp(), -1);
}

TEST_F(Opening, RandomBytesCannotBePlayed)
{
    Open();
    // Random bytes fail under a neutral and under a media extension alike; after the failure the
    // list is emptied, no graph is left and the window falls back to its 290 by 60 size.
    for (const char* name : {"random.bin", "random.mpg"}) {
        SCOPED_TRACE(name);
        Play(Fixture(name));
        EXPECT_EQ(Caption(), "Zoravel 再生できません");
        EXPECT_TRUE(w->PlayList().IsEmpty());
        EXPECT_EQ(w->Graph(), nullptr);
        EXPECT_EQ(w->PlayState(), psNothing);
        EXPECT_FALSE(w->Probe().IsGraphStarting());
        EXPECT_EQ(w->width(), 290);
        EXPECT_EQ(w->height(), 60);
    }
    // An empty file is judged by its extension and fails the same way.
    ASSERT_TRUE(testutil::WriteFile(Home("empty.mpg"), QByteArray()));
    // An empty file has no bytes to test, so only ".mpg" can decide, and the open still fails.
    Play(Home("empty.mpg"));
    EXPECT_EQ(Caption(), "Zoravel 再生できません");
}

TEST_F(Opening, ClosingWhileNothingPlaysChangesOnlyTheDisplay)
{
    Open();
    w->CloseMedia();
    EXPECT_EQ(w->PlayState(), psNothing);
    EXPECT_EQ(w->Graph(), nullptr);
    EXPECT_EQ(ui()->tnTime->text(), "0:00:00");
    EXPECT_EQ(ui()->STxtbai->text(), "1x");
    EXPECT_EQ(ui()->TrackBarForSeek->maximum(), 0);
    // With nothing open, closing only resets the time, speed and seek bar, and the caption is the
    // bare program name.
    w->UpdateControlsForMedia(true);
    EXPECT_EQ(Caption(), "Zoravel");
    EXPECT_EQ(w->width(), 290);
    EXPECT_EQ(w->height(), 60);
}

// ---- the open command ----

class OpenCommand : public Opening {
protected:
    // The answerer captures this fixture, so it is cleared before the fixture goes; otherwise a
    // later dialog would call into a destroyed object.
    void TearDown() override
    {
        TOpenDialogEx::SetAnswerer(nullptr);
        Opening::TearDown();
    }
    // Answers the next dialog with `answer` and keeps what it was asked.
    void Answer(const TOpenDialogEx::Answer& answer)
    {
        // Each call keeps the request, whether the window counted a dialog as open at that moment,
        // and how many times it was asked, then returns the fixed answer; a default Answer is a
        // cancel.
        TOpenDialogEx::SetAnswerer([this, answer](const TOpenDialogEx::Request& r) {
            asked = r;
            dialogOpenWhileAsked = w->DialogOpen();
            ++questions;
            return answer;
        });
    }
    TOpenDialogEx::Request asked;
    bool dialogOpenWhileAsked = false;
    int questions = 0;
};

TEST_F(OpenCommand, DialogOffersTheFileTypesAndStartsInTheLastFolder)
{
    // Stored before Open so the window starts with them; the request's folderChecked follows this
    // value, and its initialDir the stored folder.
    SetMainDword("SerchFiles", 1);
    SetMainString("InitialDir", home->Path());
    Open();
    Answer({});
    w->BtnOpenClick();
    ASSERT_EQ(questions, 1);
    EXPECT_TRUE(dialogOpenWhileAsked);
    EXPECT_FALSE(w->DialogOpen());
    EXPECT_TRUE(asked.folderChecked);
    EXPECT_TRUE(asked.appendVisible);
    EXPECT_EQ(asked.initialDir, home->Path());
    const QStringList names = {"メディア ファイル",  "Windows Media ファイル", "ビデオ ファイル",
                               "オーディオ ファイル", "RealMedia ファイル",     "MIDI ファイル",
                               "イメージ ファイル",  "リスト ファイル",        "IFO ファイル",
                               "すべてのファイル"};
    ASSERT_EQ(asked.nameFilters.size(), names.size()) << asked.nameFilters;
    // Matching the caption plus " (" checks both the order of the filters and their captions
    // before the pattern list.
    for (int i = 0; i < names.size(); ++i) EXPECT_TRUE(asked.nameFilters[i].startsWith(names[i] + " (")) << i;
    // The media types come from the displayed-file-types list (33 patterns
    // by default); the Windows Media entry offers "*.wm".
    const QString media = asked.nameFilters[0];
    // Takes the text after the first "(" and drops the closing ")": "メディア ファイル (*.a *.b)" gives
    // "*.a *.b", which splits into 2 patterns.
    const QString patterns = media.mid(media.indexOf('(') + 1).chopped(1);
    EXPECT_EQ(patterns.split(' ', Qt::SkipEmptyParts).size(), 33) << media;
    EXPECT_TRUE(asked.nameFilters[1].contains(TOpenDialogEx::CaseBlindPattern("*.wm"))) << asked.nameFilters[1];
    // Cancel changes nothing.
    EXPECT_TRUE(w->PlayList().IsEmpty());
    EXPECT_EQ(w->InitialDir(), home->Path());
}

TEST_F(OpenCommand, KeyOShowsQtsOwnDialogInJapaneseWithItsColumnsWhole)
{
    // As the program's entry does, whatever the system's locale.
    ASSERT_TRUE(dialogs::LoadToolkitTranslation());
    SetMainString("InitialDir", QFileInfo(Fixture("mpeg1.mpg")).absolutePath());
    Open();
    QStringList texts;
    QString narrow = "never shown";
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    // The key opens a modal dialog whose loop blocks Tap; this timer fires every 20 ms inside that
    // loop to inspect the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Once the folder has been read, every column and the side bar hold
        // their texts whole (or time runs out and says which did not).
        auto* tree = dialog->findChild<QTreeView*>("treeView");
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        ASSERT_TRUE(tree && sidebar);
        // Fewer than five rows means the folder listing has not arrived yet, so column widths
        // would not mean anything.
        narrow = tree->model()->rowCount(tree->rootIndex()) < 5 ? "not read" : QString();
        // The view's own measure of a column's texts (public on the base).
        const QAbstractItemView* view = tree;
        for (int column = 0; column < 4 && narrow.isEmpty(); ++column)
            if (tree->columnWidth(column) < view->sizeHintForColumn(column)) narrow = QString("column %1").arg(column);
        if (narrow.isEmpty() && sidebar->viewport()->width() < sidebar->sizeHintForColumn(0)) narrow = "side bar";
        // Polling goes on while something is cut off, for up to 10 seconds; then the visible texts
        // are collected and the dialog rejected, which ends its loop so Tap returns, and narrow
        // keeps the first part that did not fit.
        if (!narrow.isEmpty() && clock.elapsed() < 10000) return;
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty()) texts << button->text();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        poll.stop();
        dialog->reject();
    });
    poll.start(20);
    Tap(Qt::Key_O);
    EXPECT_EQ(narrow, "");
    for (const char* text : {"開く(&O)", "キャンセル", "ファイル名(&N):", "ファイルの種類:", "アドレス:"})
        EXPECT_TRUE(texts.contains(text)) << text << " in " << texts;
    // No English text may remain, so the translation loaded above is the one in use.
    EXPECT_FALSE(texts.contains("Cancel") || texts.contains("&Open")) << texts;
}

TEST_F(OpenCommand, ChosenFileReplacesTheListAndBringsItsFolderWhenAsked)
{
    const QString old = Sound("old/old.wav");
    const QString a = Sound("pick/a.wav");
    const QString b = Sound("pick/b.wav");
    Open({old});
    ASSERT_TRUE(WaitPlaying());
    TOpenDialogEx::Answer answer;
    answer.accepted = true;
    answer.files = {b};
    answer.folderChecked = true;
    Answer(answer);
    w->BtnOpenClick();
    // With the folder box ticked the chosen file comes first and the rest of its folder follows;
    // the old item is dropped, and the last folder becomes the chosen file's.
    EXPECT_EQ(Paths(), QStringList({b, a}));
    EXPECT_EQ(w->InitialDir(), Home("pick"));
    EXPECT_TRUE(WaitPlaying());
    EXPECT_EQ(w->ListIndex(), 0);
    EXPECT_FALSE(w->AddingItems());
}

TEST_F(OpenCommand, AppendedFilesJoinTheListAndThePlayingItemGoesOn)
{
    const QString a = Sound("app/a.wav");
    const QString b = Sound("app/b.wav");
    const QString c = Sound("app/c.wav");
    Open({a});
    ASSERT_TRUE(WaitPlaying());
    media::FilterGraph* playing = w->Graph();
    TOpenDialogEx::Answer answer;
    answer.accepted = true;
    answer.files = {b, c};
    answer.appendChecked = true;
    Answer(answer);
    w->BtnOpenClick();
    EXPECT_EQ(Paths(), QStringList({a, b, c}));
    // The same graph means appending did not reopen the playing item.
    EXPECT_EQ(w->Graph(), playing);
    EXPECT_EQ(w->ListIndex(), 0);
    // The caption has followed the list's new count.
    EXPECT_EQ(Caption(), "Zoravel 1/3 a");
    EXPECT_FALSE(w->Probe().AppendToList());
}

TEST_F(OpenCommand, IfoChoiceStartsTheDvdOfItsFolder)
{
    const QString ifo = Home("disc/VIDEO_TS/VIDEO_TS.IFO");
    // The IFO holds only a short marker and no DVD volume, so the DVD error proves the DVD path
    // was taken instead of adding the file to the list.
    ASSERT_TRUE(testutil::WriteFile(ifo, "DVDVIDEO-VMG"));
    Open();
    TOpenDialogEx::Answer answer;
    answer.accepted = true;
    answer.files = {ifo};
    Answer(answer);
    w->BtnOpenClick();
    // The DVD of that folder was started: the folder holds no DVD volume.
    EXPECT_EQ(messageBoxes, QStringList{QString::fromUtf8("DVD エラー: DVD ボリュームが見つかりません。")});
    EXPECT_TRUE(w->ViewerPath().isEmpty());
    EXPECT_TRUE(w->PlayList().IsEmpty());
}

TEST_F(OpenCommand, StoredFileTypesDecideTheDialogAndTheFolderScans)
{
    // The stored types replace the default patterns in the first dialog filter and in folder
    // scans, so b.mp3 is offered by neither.
    SetMainString("Extension", "*.wav;*.gif");
    const QString a = Sound("types/a.wav");
    Sound("types/b.mp3");
    const QString c = Home("types/c.gif");
    ASSERT_TRUE(QFile::copy(Fixture("picture.gif"), c));
    Open();
    Answer({});
    w->BtnOpenClick();
    ASSERT_FALSE(asked.nameFilters.isEmpty());
    EXPECT_TRUE(asked.nameFilters[0].contains(TOpenDialogEx::CaseBlindPattern("*.wav")));
    EXPECT_FALSE(asked.nameFilters[0].contains(TOpenDialogEx::CaseBlindPattern("*.mp3")));

    Open({Home("types")});
    QStringList paths = Paths();
    // Sorted because only which files the scan found is checked, not their order.
    paths.sort();
    EXPECT_EQ(paths, QStringList({a, c}));
}

}  // namespace
