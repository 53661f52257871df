/*
 * Implements the shared test helpers on Qt and Linux. IsolatedHome points the program's registry
 * file, data, runtime and config folders at a fresh temporary folder for as long as it lives, and
 * the file helpers read and write whole files. WaitUntil polls a condition while serving the Qt
 * event loop. The measuring helpers read /proc/self for thread names, descriptors, resident memory
 * and open files, two image helpers reduce pixels to one number, and SilentServer holds a loopback
 * socket that listens but never accepts.
 */
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace testutil {

// dir_ is built before this body runs, so the paths already lie in the new folder; only names are
// set here and no file or subfolder is created, and any code that reads these variables must run
// after construction.
IsolatedHome::IsolatedHome()
{
    qputenv("ZORAVEL_REGISTRY", dir_.filePath("registry.reg").toUtf8());
    qputenv("ZORAVEL_HOME", dir_.filePath("data").toUtf8());
    qputenv("ZORAVEL_RUNTIME_DIR", dir_.filePath("run").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
}

// Only the three ZORAVEL_ variables are unset; the folder itself is removed when dir_ goes, since
// QTemporaryDir removes it by default.
IsolatedHome::~IsolatedHome()
{
    qunsetenv("ZORAVEL_REGISTRY");
    qunsetenv("ZORAVEL_HOME");
    qunsetenv("ZORAVEL_RUNTIME_DIR");
}

// An existing file is truncated; a failed open, including one caused by a parent folder that could
// not be made, or a short write returns false.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The condition is checked first, so one already true returns at once; each round serves events
// for up to 20 ms and sleeps 2 ms, so the deadline is checked only between rounds and can be
// passed by one round.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// When the variable is unset the folder is empty and Fixture("x") gives "/x".
QString FixtureFolder() { return QString::fromLocal8Bit(qgetenv("ZORAVEL_TEST_FIXTURES")); }

QString Fixture(const QString& name) { return FixtureFolder() + "/" + name; }

// b is read at a's coordinates; the sum of absolute channel differences is divided by three times
// the pixel count, so the result runs from 0 to 255, e.g. all black against all white gives 255.
double ImageDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// One pixel is sampled at offset 4 in each 8 by 8 cell, and it counts when its largest channel
// exceeds its smallest by more than 12, so greys never count; a 16 by 16 image samples 4 pixels,
// and an empty image gives 0.
double ColouredShare(const QImage& image)
{
    int coloured = 0, total = 0;
    for (int y = 4; y < image.height(); y += 8)
        for (int x = 4; x < image.width(); x += 8, ++total) {
            const QRgb p = image.pixel(x, y);
            coloured += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 12;
        }
    return total ? double(coloured) / total : 0;
}

// The kernel cuts thread names in comm to 15 bytes, so a longer name never matches.
int ThreadsNamed(const char* name)
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
    }
    return count;
}

// System is included so that descriptors of sockets and pipes, whose links name no file, are
// counted as well.
int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).size());
}

// A line "VmRSS:   12345 kB" loses its first six characters, is trimmed and split on blanks, and
// its first token gives 12345; a missing line or unreadable file gives 0.
long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Both sides are resolved paths, so a file opened through a symbolic link still matches.
bool HasOpen(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget() == file) return true;
    return false;
}

// The zeroed port lets the system pick a free one, read back by getsockname; the kernel completes
// connections into the backlog of 64, and since nothing accepts, clients connect but never get a
// byte; on any failure port_ stays 0.
SilentServer::SilentServer()
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), length) != 0 || listen(fd_, 64) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return;
    port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer()
{
    if (fd_ >= 0) close(fd_);
}

QString SilentServer::Url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(name);
}

}  // namespace testutil
