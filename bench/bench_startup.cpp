// Start-up: the time from starting `romsweep -- <large firmware>` to its window being shown
// (mapped on the X server), against a bare Qt Widgets window with 46 check boxes started the
// same way, both on one Xvfb server, runs alternating; medians. romsweep reads config.ini and
// its language file and fits its captions before its window shows, so all of that is in its
// figure; the log's unfinished commands and the presence scan follow the window's first paint.
//
//   bench_startup [--sisdel DIR] [--filler N] [--runs N]
//
// The firmware is written into a temporary folder by make-demo-firmware (see BenchKit.h).
#include "BenchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using benchkit::fail;
QTextStream& out = benchkit::out();

// An Xvfb server of our own on a free display, ended with the benchmark.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            fail(QStringLiteral(
                "Xvfb is not installed; tools/install-deps.sh installs it (apt-get install xvfb)"));
        // -displayfd 1: the server picks a free display and writes its number to stdout.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10'000))
            fail(QStringLiteral("cannot start Xvfb: ") + m_server.errorString());
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(30'000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n'))
            fail(QStringLiteral("Xvfb did not say which display it took"));
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay() {
        m_server.terminate();
        m_server.waitForFinished(10'000);
    }
    QString name() const { return m_name; }

  private:
    QProcess m_server;
    QString m_name;
};

// Watches the display for top-level windows being mapped.
class MapWatcher {
  public:
    explicit MapWatcher(const QString& display) {
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail(QStringLiteral("cannot connect to the X display ") + display);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }

    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits for the next window mapped on the root; false after `timeoutMs`.
    bool waitForMap(int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(event);
                if (mapped)
                    return true;
            }
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0)
                return false;
            pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&wait, 1, int(left));
        }
    }

  private:
    xcb_connection_t* m_connection = nullptr;
};

// Starts `program` on the display and times it until its first window is mapped.
double msToFirstWindow(MapWatcher& watcher, const QString& display, const QString& program,
                       const QStringList& arguments, const QString& folder, const QString& runtimeFolder) {
    watcher.drain();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    const bool shown = watcher.waitForMap(60'000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    process.kill();
    process.waitForFinished(10'000);
    if (!shown)
        fail(program + QStringLiteral(" showed no window within a minute"));
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const benchkit::Options options = benchkit::parseOptions(7);

    QTemporaryDir work;
    const QString firmware = work.filePath(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, firmware, 0, false);

    // romsweep in a program folder of its own, so the config.ini it keeps beside itself is
    // this benchmark's; lang/ comes from the build, SISDel/ from the options.
    const QString programFolder = work.filePath(QStringLiteral("run"));
    const QString romsweep = programFolder + QStringLiteral("/romsweep");
    if (!QDir().mkpath(programFolder) || !QFile::copy(QStringLiteral(ROMSWEEP_PROGRAM), romsweep) ||
        !QFile::link(QStringLiteral(ROMSWEEP_RUN_DIR "/lang"), programFolder + QStringLiteral("/lang")) ||
        !QFile::link(options.sisdel, programFolder + QStringLiteral("/SISDel")))
        fail(QStringLiteral("cannot set up the program folder ") + programFolder);
    const QString bare = QStringLiteral(ROMSWEEP_BARE_WINDOW);
    // Qt wants a private runtime folder; one of our own keeps its warning off the figures.
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        fail(QStringLiteral("cannot set up ") + runtime);

    VirtualDisplay display;
    MapWatcher watcher(display.name());
    out << "firmware " << firmware << ": " << benchkit::treeOf(firmware).files << " files; display "
        << display.name() << "; median of " << options.runs << " runs\n";

    // One untimed start of each warms the caches.
    std::vector<double> ours, baseline;
    for (int run = 0; run <= options.runs; ++run) {
        const double oursMs = msToFirstWindow(watcher, display.name(), romsweep,
                                              {QStringLiteral("--"), firmware}, programFolder, runtime);
        const double bareMs = msToFirstWindow(watcher, display.name(), bare, {}, programFolder, runtime);
        if (run > 0) {
            ours.push_back(oursMs);
            baseline.push_back(bareMs);
        }
    }
    const double oursMs = benchkit::median(ours);
    const double bareMs = benchkit::median(baseline);
    out << QString::asprintf("%-34s %9.1f ms   bare window %9.1f ms   ratio %5.2f\n",
                             "start-up (romsweep -- firmware)", oursMs, bareMs, oursMs / bareMs);
    benchkit::summaryRow(QStringLiteral("start-up to the first shown window"), oursMs,
                         QStringLiteral("bare window with 46 check boxes"), bareMs, QStringLiteral("ms"),
                         QStringLiteral("<= 1.2"));
    return 0;
}
