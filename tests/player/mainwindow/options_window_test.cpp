// The options dialog from the main window's "設定": changes confirmed with
// OK reach the running window at once (tool bar, aspect, the single-window
// lock) and come back after a restart; Cancel changes nothing.
#include "platform/instance/instance.h"
#include "platform/media/catalogue.h"
#include "platform/media/elements.h"
#include "player/tools/DecoderLists.h"
#include "player/tools/TOKBottomDlg.h"
#include "ui_TOKBottomDlg.h"
#include "window_test_util.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

#include <gst/gst.h>

#include <algorithm>
#include <functional>

using namespace mwtest;

namespace {

class OptionsWindow : public WindowTest {
protected:
    // Runs `step` once on the options dialog when it shows.
    std::unique_ptr<QTimer> WhenShown(std::function<void(TOKBottomDlg*)> step)
    {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(5);
        QTimer* t = timer.get();
        QObject::connect(t, &QTimer::timeout, [t, step] {
            auto* dialog = qobject_cast<TOKBottomDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            t->stop();
            step(dialog);
        });
        t->start();
        return timer;
    }
    // Whether a tool tip comes up over the power button.
    bool HintShows()
    {
        QToolTip::hideText();
        testutil::WaitUntil([] { return !QToolTip::isVisible(); }, 2000);
        QWidget* b = ui()->TBPowerState;
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), b->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(b, &help);
        return QToolTip::isVisible();
    }
    static bool LockHeld() { return instance::NamedMutex::Open(QString::fromLatin1(kAppMutexName)) != nullptr; }
};

TEST_F(OptionsWindow, OkChangesTheRunningWindowAndARestartKeepsItWhileCancelChangesNothing)
{
    Open();
    ASSERT_TRUE(ui()->TBPowerState->isVisible());
    ASSERT_TRUE(LockHeld());
    ASSERT_TRUE(ui()->miBookmark2->isVisible());
    ASSERT_TRUE(HintShows());
    QString firstSheet;
    auto change = WhenShown([&](TOKBottomDlg* d) {
        Ui::TOKBottomDlg* f = d->Form();
        firstSheet = f->PageControl1->currentWidget()->objectName();
        f->ComboBox1->setCurrentIndex(3);   // 16 : 9
        f->CBHint->setChecked(false);
        f->TabTabSheet5->click();
        f->CbNewWindow->setChecked(true);
        f->TabShPower->click();
        f->CBShowPSBtn->setChecked(false);
        f->TabShOperation->click();
        f->ChUseBookmrk->setChecked(false);
        f->OKBtn->click();
    });
    ui()->NProperty->trigger();

    EXPECT_EQ(firstSheet, QStringLiteral("SheetDisplay"));
    EXPECT_FALSE(ui()->TBPowerState->isVisible());
    EXPECT_TRUE(ui()->miAspect169->isChecked());
    EXPECT_FALSE(ui()->miBookmark2->isVisible());
    ui()->TBPowerState->show();
    EXPECT_FALSE(HintShows());
    ui()->TBPowerState->hide();
    EXPECT_TRUE(w->Settings().MakeNewWindow);
    // The next start opens a window of its own.
    EXPECT_FALSE(LockHeld());
    EXPECT_EQ(MainDword("ShowPowerState"), std::optional<DWORD>(0));
    EXPECT_EQ(MainDword("AspectRatio"), std::optional<DWORD>(3));

    Close();
    Open();
    EXPECT_FALSE(ui()->TBPowerState->isVisible());
    EXPECT_FALSE(ui()->miBookmark2->isVisible());
    EXPECT_TRUE(ui()->miAspect169->isChecked());
    EXPECT_TRUE(w->Settings().MakeNewWindow);
    EXPECT_FALSE(LockHeld());

    // Cancel: the dialog's changes go nowhere.
    auto cancel = WhenShown([](TOKBottomDlg* d) {
        Ui::TOKBottomDlg* f = d->Form();
        f->TabTabSheet5->click();
        f->CbNewWindow->setChecked(false);
        f->TabShPower->click();
        f->CBShowPSBtn->setChecked(true);
        f->CancelBtn->click();
    });
    ui()->NProperty->trigger();
    EXPECT_FALSE(ui()->TBPowerState->isVisible());
    EXPECT_TRUE(w->Settings().MakeNewWindow);
    EXPECT_EQ(MainDword("ShowPowerState"), std::optional<DWORD>(0));
    EXPECT_EQ(MainDword("MakeNewWindow"), std::optional<DWORD>(1));

    // Back to one window: this one takes the lock again at once.
    auto back = WhenShown([](TOKBottomDlg* d) {
        d->Form()->TabTabSheet5->click();
        d->Form()->CbNewWindow->setChecked(false);
        d->Form()->OKBtn->click();
    });
    ui()->NProperty->trigger();
    EXPECT_TRUE(LockHeld());
}

// A dialog of fixed size whose every sheet shows its texts whole, no
// control on a group's frame, and the version at the bottom right.
TEST_F(OptionsWindow, EverySheetShowsItsTextsWholeInAFixedDialog)
{
    Open();
    QStringList cut;
    QSize least, most;
    QRect version, cancel;
    auto look = WhenShown([&](TOKBottomDlg* d) {
        Ui::TOKBottomDlg* f = d->Form();
        least = d->minimumSize();
        most = d->maximumSize();
        for (QPushButton* tab : f->PageControl1Tabs->findChildren<QPushButton*>()) {
            tab->click();
            for (const QString& text : CutTexts(d)) cut << tab->text() + " " + text;
        }
        cut.removeDuplicates();
        version = f->Label16->geometry();
        cancel = f->CancelBtn->geometry();
        f->CancelBtn->click();
    });
    ui()->NProperty->trigger();
    EXPECT_EQ(cut, QStringList());
    EXPECT_EQ(least, QSize(366, 401));
    EXPECT_EQ(most, QSize(366, 401));
    EXPECT_GT(version.left(), cancel.right());
    EXPECT_GE(version.right(), 366 - 12);
}

TEST_F(OptionsWindow, ANewWindowSizeResizesThePlayingWindowAtOnce)
{
    MW_REQUIRE_FIXTURES();
    Open();
    w->AddPathOrPlayList(Fixture("clip.avi"));
    w->PlayListItem(false, false);
    ASSERT_TRUE(WaitPlaying());
    const int before = w->width();
    auto change = WhenShown([](TOKBottomDlg* d) {
        d->Form()->RbtnW6->setChecked(true);   // 640x480
        d->Form()->OKBtn->click();
    });
    ui()->NProperty->trigger();
    EXPECT_TRUE(ui()->N640->isChecked());
    EXPECT_EQ(w->Settings().WindowSize, 1u);
    // From the clip's 320 pixels to 640, the frame staying as it was.
    EXPECT_EQ(w->width() - before, 320);
}

// The factories of the elements in the bin and its inner bins.
QStringList Factories(GstElement* bin)
{
    QStringList names;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        if (GstElementFactory* f = gst_element_get_factory(e))
            names << QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
}

TEST_F(OptionsWindow, TheChosenMpeg2DecoderDecodesTheNextMpeg2File)
{
    MW_REQUIRE_FIXTURES();
    const std::vector<media::CatalogueEntry> decoders = media::MatchingDecoders(2, false);
    if (decoders.size() < 2) GTEST_SKIP() << "fewer than two MPEG-2 video decoders installed";
    // The last one listed: not what the graph would take by itself.
    const media::CatalogueEntry chosen = decoders.back();
    Open();
    auto choose = WhenShown([&](TOKBottomDlg* d) {
        Ui::TOKBottomDlg* f = d->Form();
        f->TabShDecoder->click();
        d->Decoders().DropDown(2);
        const int index = f->CmbMpeg2V->findText(chosen.name);
        f->CmbMpeg2V->setCurrentIndex(index);
        emit f->CmbMpeg2V->activated(index);
        f->OKBtn->click();
    });
    ui()->NProperty->trigger();
    EXPECT_EQ(w->Settings().MPEG2Video, chosen.name);

    w->AddPathOrPlayList(Fixture("mpeg2.m2p"));
    w->PlayListItem(false, false);
    ASSERT_TRUE(WaitPlaying());
    ASSERT_NE(w->Graph(), nullptr);
    EXPECT_TRUE(w->Graph()->HasPreferredFactory(chosen.factory));
    EXPECT_TRUE(Factories(w->Graph()->Pipeline()).contains(chosen.factory)) << Factories(w->Graph()->Pipeline());
}

// The MPEG-2 decoder's pages from the decoder sheet's "プロパティ": what is
// set there is kept for the decoder and the next MPEG-2 file's decoder
// takes it, its thread count too; the pages show it again the next time,
// and set back to the defaults they leave nothing stored.
TEST_F(OptionsWindow, WhatTheDecodersPagesSetTheNextFilesDecoderTakes)
{
    MW_REQUIRE_FIXTURES();
    const std::vector<media::CatalogueEntry> decoders = media::MatchingDecoders(2, false);
    const auto libav = std::find_if(decoders.begin(), decoders.end(),
                                    [](const media::CatalogueEntry& e) { return e.factory == "avdec_mpeg2video"; });
    if (libav == decoders.end()) GTEST_SKIP() << "no libav MPEG-2 video decoder";
    Open();
    // Sets the two values in the pages; gives their caption and what they showed first.
    const auto setInPages = [&](const QString& skip, int threads) {
        QStringList seen;
        QTimer page;
        page.setInterval(5);
        QObject::connect(&page, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<TOKBottomDlg*>(dialog)) return;
            page.stop();
            auto* skipFrame = dialog->findChild<QComboBox*>(QStringLiteral("skip-frame"));
            auto* maxThreads = dialog->findChild<QSpinBox*>(QStringLiteral("max-threads"));
            seen << dialog->windowTitle() << skipFrame->currentText() << QString::number(maxThreads->value());
            skipFrame->setCurrentIndex(skipFrame->findText(skip));
            maxThreads->setValue(threads);
            dialog->reject();
        });
        auto options = WhenShown([&](TOKBottomDlg* d) {
            d->Form()->TabShDecoder->click();
            d->Form()->BtnDecpro->click();
            QMenu* menu = d->Decoders().PropertyMenu();
            menu->hide();
            for (QAction* item : menu->findChild<QMenu*>(QStringLiteral("MiMPEG2V"))->actions())
                if (item->text() == libav->name) {
                    page.start();
                    item->trigger();
                }
            d->Form()->OKBtn->click();
        });
        ui()->NProperty->trigger();
        return seen;
    };
    const char* key = "Software\\Zoravel\\Decoders\\avdec_mpeg2video";

    EXPECT_EQ(setInPages(QStringLiteral("Skip B-frames"), 3), QStringList({libav->name, "Skip nothing", "0"}));
    DWORD values = 0;
    RegQueryInfoKey(RegKey::Open(HKEY_CURRENT_USER, key, KEY_READ).get(), nullptr, &values);
    EXPECT_EQ(values, 2u) << "only what differs from the defaults";

    w->AddPathOrPlayList(Fixture("mpeg2.m2p"));
    w->PlayListItem(false, false);
    ASSERT_TRUE(WaitPlaying());
    int skip = -1, threads = -1;
    for (const media::GraphElement& e : media::LeafElements(w->Graph()->Pipeline())) {
        if (e.title != QLatin1String("libav MPEG-2 video decoder")) continue;
        GstElement* playing = media::FindElementByName(w->Graph()->Pipeline(), e.name);
        g_object_get(playing, "skip-frame", &skip, "max-threads", &threads, nullptr);
        gst_object_unref(playing);
    }
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(threads, 3) << "the stream's size does not overrule the user's count";

    EXPECT_EQ(setInPages(QStringLiteral("Skip nothing"), 0), QStringList({libav->name, "Skip B-frames", "3"}));
    EXPECT_FALSE(RegKey::Open(HKEY_CURRENT_USER, key, KEY_READ));
}

}  // namespace
