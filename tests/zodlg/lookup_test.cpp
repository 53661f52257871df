// The look-up exports of the real libzodlg.so, loaded with dlopen as the
// player loads it, against the fake server on 127.0.0.1.
#include "FakeCddbServer.h"
#include "support/test_util.h"
#include "zodlg/CddbClient.h"
#include "zodlg/zodlg.h"
#include "zodlg_test_util.h"
#include "common/scramble.h"

#include <QApplication>
#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// The library loaded for one use, unloaded when the holder goes.
class Zodlg {
public:
    Zodlg() : handle_(dlopen(ZODLG_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Zodlg()
    {
        if (handle_) dlclose(handle_);
    }
    bool Loaded() const { return handle_ != nullptr; }
    template <class F>
    F Find(const char* name) const
    {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    int Init(const char* query = kQuery) { return Find<InitCDDB2Proc>("InitCDDB2")(kDiscId, query); }
    // A Get export as the player calls it: the length first, then length + 1 bytes.
    std::string Text(const char* name, int track = -1) const
    {
        const auto album = Find<GetAlbumTextProc>(name);
        const auto trackTitle = Find<GetTrackTitleProc>("GetTrackTitle");
        auto call = [&](char* buffer) { return track < 0 ? album(buffer) : trackTitle(track, buffer); };
        const int length = call(nullptr);
        if (length <= 0) return {};
        std::string text(length + 1, '\0');
        EXPECT_EQ(call(text.data()), length);
        EXPECT_EQ(text[length], '\0');
        text.resize(length);
        return text;
    }

private:
    void* handle_;
};

std::string Hello()
{
    CCddbClient client;
    return client.HelloText();
}

std::string DirectRequest(const std::string& command)
{
    return "GET /~cddb/cddb.cgi?cmd=" + command + "&" + Hello() + " HTTP/1.0\r\n\r\n";
}

// Acts on the modal dialog once it shows.
void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

class LookUp : public ::testing::Test {
protected:
    testutil::IsolatedHome home;
    FakeCddbServer server;
    void SetUp() override { UseServer(server.Port()); }
};

TEST_F(LookUp, OneMatchIsReadAndHandedOutUntilTheLibraryIsUnloaded)
{
    server.Answer(HttpReply("200 rock 7a0b5c09 Tsuki no Kai / Yoru\r\n"));
    // The record in pieces, split inside the header and inside a line.
    const std::string read = HttpReply(ReadRecord());
    server.Answer(FakeReply{{read.substr(0, 20), read.substr(20, 70), read.substr(90, 200), read.substr(290)}, 30});
    {
        Zodlg lib;
        ASSERT_TRUE(lib.Loaded()) << dlerror();
        ASSERT_EQ(lib.Init(), 0);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0], DirectRequest(kQuery));
        EXPECT_EQ(requests[1], DirectRequest("cddb+read+rock+7a0b5c09"));

        EXPECT_EQ(lib.Text("GetAlbumArtist"), "Tsuki no Kai");
        EXPECT_EQ(lib.Text("GetAlbumTitle"), "月の歌");
        EXPECT_EQ(lib.Text("", 1), "Back\\nslash");
        EXPECT_EQ(lib.Text("", 2), "Two\tParts Joined");
        EXPECT_EQ(lib.Text("", 3), "歌");

        // Copy rule and bounds: nothing is written for a track outside 1..3
        // nor past the terminating zero.
        const auto trackTitle = lib.Find<GetTrackTitleProc>("GetTrackTitle");
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(trackTitle(0, buffer), 0);
        EXPECT_EQ(trackTitle(4, buffer), 0);
        EXPECT_EQ(trackTitle(0xFFFFFFFFu, buffer), 0);
        EXPECT_EQ(buffer[0], 'x');
        EXPECT_EQ(trackTitle(3, buffer), 3);
        EXPECT_EQ(std::string(buffer), "歌");
        EXPECT_EQ(buffer[4], 'x');
    }
    // Unloading really unloads: the next load starts with nothing kept.
    EXPECT_EQ(dlopen(ZODLG_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
    Zodlg again;
    EXPECT_EQ(again.Find<GetAlbumTextProc>("GetAlbumArtist")(nullptr), 0);
    EXPECT_EQ(again.Find<GetAlbumTextProc>("GetAlbumTitle")(nullptr), 0);
    EXPECT_EQ(again.Find<GetTrackTitleProc>("GetTrackTitle")(1, nullptr), 0);
}

TEST_F(LookUp, EachOutcomeHasItsResult)
{
    struct Case {
        const char* name;
        std::vector<FakeReply> replies;
        int result;
        const char* host = nullptr;   // another server name
        bool refused = false;
    };
    const std::string match = HttpReply("200 rock 7a0b5c09 A / B\r\n");
    const std::string noXmcd = HttpReply("210 rock 7a0b5c09 follows\r\nDTITLE=A / B\r\n.\r\n");
    const std::vector<Case> cases = {
        {"no match", {FakeReply{{HttpReply("202 No match for disc ID 7a0b5c09.\r\n")}}}, 202},
        {"other code", {FakeReply{{HttpReply("403 Database entry is corrupt.\r\n")}}}, 403},
        {"silent server", {FakeReply{{}, 0, true}}, -1},
        {"refused", {}, 1, nullptr, true},
        {"unresolved name", {}, 1, "no..such..host"},
        {"read without xmcd mark", {FakeReply{{match}}, FakeReply{{noXmcd}}}, 0},
        {"read cut short", {FakeReply{{match}}, FakeReply{{HttpReply(ReadRecord().substr(0, 300))}}}, 0},
        {"read not found", {FakeReply{{match}}, FakeReply{{HttpReply("401 rock 7a0b5c09 No such CD entry.\r\n")}}}, 0},
        {"web page instead of a reply", {FakeReply{{"HTTP/1.0 404 Not Found\r\n\r\n<html></html>"}}}, -1},
        {"list without terminator", {FakeReply{{HttpReply("211 close matches\r\nrock 7a0b5c09 A / B\r\n")}}}, -1},
        {"header never ends", {FakeReply{{"HTTP/1.0 200 OK\r\n"}}}, -1},
        {"code split from its line", {FakeReply{{"HTTP/1.0 200 OK\r\n\r\n2", "02 none\r\n"}, 50}}, 202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const FakeReply& r : c.replies) server.Answer(r);
        UseServer(c.refused ? ClosedPort() : server.Port(), 400);
        if (c.host) SetCddbText("CDDBServer", c.host);
        Zodlg lib;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(lib.Init(), c.result);
        if (c.replies.size() == 1 && c.replies[0].silent) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
        }
        // A look-up that did not read leaves nothing to hand out.
        EXPECT_EQ(lib.Find<GetAlbumTextProc>("GetAlbumTitle")(nullptr), 0);
    }
    // Every scripted reply was asked for.
    std::size_t scripted = 0;
    for (const Case& c : cases) scripted += c.replies.size();
    EXPECT_EQ(server.Requests().size(), scripted);
}

TEST_F(LookUp, SeveralMatchesAreOfferedForChoice)
{
    const std::string matches = HttpReply(
        "211 close matches found\r\nrock 7a0b5c09 First / One\r\nfolk 7a0b5c0a Second / Two\r\n.\r\n");
    const std::string record = HttpReply(ReadRecord());

    // OK without touching the list reads the first match.
    server.Answer(matches);
    server.Answer(record);
    WhenModal([](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeView*>("c6015");
        ASSERT_TRUE(list);
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        const QAbstractItemModel* model = list->model();
        EXPECT_EQ(model->rowCount(), 2);
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Artist");
        EXPECT_EQ(model->index(1, 0).data().toString(), "folk");
        EXPECT_EQ(model->index(1, 1).data().toString(), "Second");
        EXPECT_EQ(model->index(1, 2).data().toString(), "Two");
        dialog->findChild<QPushButton*>("c1")->click();
    });
    {
        Zodlg lib;
        EXPECT_EQ(lib.Init(), 0);
    }
    EXPECT_EQ(server.Requests().back(), DirectRequest("cddb+read+rock+7a0b5c09"));

    // A double click on the second row chooses it.
    server.Answer(matches);
    server.Answer(record);
    WhenModal([](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeView*>("c6015");
        emit list->doubleClicked(list->model()->index(1, 1));
    });
    {
        Zodlg lib;
        EXPECT_EQ(lib.Init(), 0);
    }
    EXPECT_EQ(server.Requests().back(), DirectRequest("cddb+read+folk+7a0b5c0a"));

    // The choice is the current row: moving to the second row and then
    // deselecting it (Ctrl+click) still reads the second match.
    server.Answer(matches);
    server.Answer(record);
    WhenModal([](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeView*>("c6015");
        list->setCurrentIndex(list->model()->index(1, 0));
        list->selectionModel()->clearSelection();
        dialog->findChild<QPushButton*>("c1")->click();
    });
    {
        Zodlg lib;
        EXPECT_EQ(lib.Init(), 0);
    }
    EXPECT_EQ(server.Requests().back(), DirectRequest("cddb+read+folk+7a0b5c0a"));

    // Escape cancels: result 2 and nothing is read.
    server.Answer(matches);
    WhenModal([](QWidget* dialog) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    const std::size_t before = server.Requests().size();
    {
        Zodlg lib;
        EXPECT_EQ(lib.Init(), 2);
        EXPECT_EQ(lib.Find<GetAlbumTextProc>("GetAlbumTitle")(nullptr), 0);
    }
    EXPECT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The dialog left nothing behind that holds the library.
    EXPECT_EQ(dlopen(ZODLG_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(LookUp, RequestsThroughTheProxy)
{
    struct Case {
        const char* name;
        int serverPort;
        const char* user;
        const char* password;
        std::string address;
        std::string header;
    };
    const std::vector<Case> cases = {
        {"no authentication", 80, "", "", "cddb.example.org/~cddb/cddb.cgi", "Host: cddb.example.org"},
        {"authentication", 80, "taro", "p@ss:word", "cddb.example.org/~cddb/cddb.cgi",
         "Proxy-Authorization: Basic dGFybzpwQHNzOndvcmQ=\r\nHost: cddb.example.org"},
        {"other server port", 8880, "ab", "c", "cddb.example.org:8880/~cddb/cddb.cgi",
         "Proxy-Authorization: Basic YWI6Yw==\r\nHost: cddb.example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCddbText("CDDBServer", "cddb.example.org");
        SetCddbDword("ServerPort", static_cast<DWORD>(c.serverPort));
        SetCddbDword("UseProxy", 1);
        SetCddbText("ProxyHost", "127.0.0.1");
        SetCddbDword("ProxyPort", static_cast<DWORD>(server.Port()));
        SetCddbDword("ProxyCertification", 1);
        SetCddbText("ProxyUser", c.user);
        std::string password = c.password;
        ScramblePassword(password.data());
        SetCddbBinary("ProxyPassword", password.empty() ? std::string(1, '\0') : password);
        server.Answer(HttpReply("202 No match.\r\n"));
        Zodlg lib;
        EXPECT_EQ(lib.Init(), 202);
        EXPECT_EQ(server.Requests().back(), "GET http://" + c.address + "?cmd=" + kQuery + "&" + Hello() +
                                                " HTTP/1.0\r\n" + c.header + "\r\n\r\n");
    }
}

}  // namespace
