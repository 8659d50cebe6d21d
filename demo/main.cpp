// quellvantor-demo: a stand-in for the host application. It loads the
// plug-in the way the host does and shows every answer the host takes from
// it, on the console or, with --gui, in a window built from them.
#include "answer_report.h"
#include "demo_options.h"
#include "demo_window.h"
#include "host_session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace demo;

// People should be able to see the splash; scripted runs need not wait.
constexpr int splashMinimumMs = 1500;
constexpr int settleBeforeScreenshotMs = 300;

// The choice has to be made from raw argv, because it decides which Qt application class is
// created, and the real parser runs only after that. The match is exact and stops at "--", so "--
// --gui" gives false.
bool asksForGui(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--gui") == 0)
            return true;
    }
    return false;
}

// QApplication aborts the process when it cannot open a display, so this is tested beforehand to
// allow a readable message. A variable that is set but empty counts as absent.
bool hasDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString fromPlugin(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

int runConsole(HostSession& session)
{
    // A refused start skips shutDown() too, since there is no running plug-in to end.
    if (!session.startUp(nullptr))
        return 1;
    session.identity();
    session.checkForUpdate();
    session.takeNotification();
    session.shutDown();
    return 0;
}

QString sizeOf(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The window with its notification box on top, as a person would see it.
// Without a window manager there is no title bar, so the picture draws one
// from the window's own title and icon.
QImage windowPicture(DemoWindow& window)
{
    constexpr int titleBarHeight = 28;
    // grab() renders the window's own widgets only. The notification box is a separate top-level
    // window, so it is painted on top further down.
    const QPixmap content = window.grab();
    QImage picture(content.width(), content.height() + titleBarHeight, QImage::Format_RGB32);
    picture.fill(QColor(0x3c, 0x3f, 0x44));
    QPainter painter(&picture);
    // (28 - 20) / 2 puts the 20-pixel icon 4 pixels from the top, centred in the bar.
    painter.drawPixmap(6, (titleBarHeight - 20) / 2, window.windowIcon().pixmap(20, 20));
    painter.setPen(Qt::white);
    // The text starts at x = 32, right of the icon, and the width less 40 leaves a margin of 8
    // pixels on the right.
    painter.drawText(QRect(32, 0, picture.width() - 40, titleBarHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawPixmap(0, titleBarHeight, content);
    if (QMessageBox* box = window.notificationBox()) {
        const QPixmap boxPicture = box->grab();
        // Centred across, with a third of the spare height above it: a 300x200 box in a 900x668
        // picture lands at (300, 156).
        const QPoint topLeft((picture.width() - boxPicture.width()) / 2, (picture.height() - boxPicture.height()) / 3);
        // The rectangle is one pixel larger on each side and painted first, so a thin frame
        // remains around the box.
        painter.fillRect(QRect(topLeft, boxPicture.size()).adjusted(-1, -1, 1, 1), Qt::darkGray);
        painter.drawPixmap(topLeft, boxPicture);
    }
    return picture;
}

// Saves the picture and reports what the widgets really show, read back
// from them, so a script can hold it against the plug-in's answers.
int saveAndReport(DemoWindow& window, const QSplashScreen& splash, const PluginAnswers& answers, const QString& file)
{
    out(QStringLiteral("\nWindow, read back from the widgets\n"));
    out(row(QStringLiteral("window title"), QStringLiteral("windowTitle()"), QLatin1Char('"') + window.windowTitle()
                                                                                + QLatin1Char('"')));
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    // first() must not be called on an empty list, so an icon without sizes is reported as "none".
    out(row(QStringLiteral("window icon"), QStringLiteral("windowIcon()"),
            (iconSizes.isEmpty() ? QStringLiteral("none") : sizeOf(iconSizes.first()))
                + QStringLiteral(" from ") + quoted(answers.icon)));
    out(row(QStringLiteral("splash image"), QStringLiteral("QSplashScreen"),
            (splash.pixmap().isNull() ? QStringLiteral("none") : sizeOf(splash.pixmap().size()))
                + QStringLiteral(" from ") + quoted(answers.splashImage)));
    QStringList entries;
    for (QAction* action : window.helpMenu()->actions())
        entries << QLatin1Char('"') + action->text() + QLatin1Char('"');
    out(row(QStringLiteral("Help menu"), QStringLiteral("actions()"), entries.join(QLatin1Char(' '))));
    // This box is never shown; it is built by the same method as the one behind the menu entry, so
    // its texts match what a user would see.
    const std::unique_ptr<QMessageBox> about = window.makeAboutBox();
    out(row(QStringLiteral("about box title"), QStringLiteral("windowTitle()"),
            QLatin1Char('"') + about->windowTitle() + QLatin1Char('"')));
    out(row(QStringLiteral("about box text"), QStringLiteral("text()"), QStringLiteral("(below)")));
    out(textBlock(about->text().toLocal8Bit().toStdString()));
    // The pointer is null when no notification was shown or its box has already been closed and
    // deleted.
    if (QMessageBox* box = window.notificationBox()) {
        out(row(QStringLiteral("notification box"), QStringLiteral("text()"), QStringLiteral("(below)")));
        out(textBlock(box->text().toLocal8Bit().toStdString()));
    } else {
        out(row(QStringLiteral("notification box"), QString(), QStringLiteral("none")));
    }
    const QImage picture = windowPicture(window);
    if (!picture.save(file, "PNG")) {
        fail(QStringLiteral("cannot save the screenshot as %1").arg(file));
        return 1;
    }
    out(row(QStringLiteral("screenshot"), QStringLiteral("saved"),
            file + QStringLiteral(" (") + sizeOf(picture.size()) + QLatin1Char(')')));
    return 0;
}

int runWindow(HostSession& session, const DemoOptions& options)
{
    // The window exists before start-up because its address is handed to the plug-in, and it stays
    // alive until after shutDown().
    DemoWindow window;
    if (!session.startUp(&window))
        return 1;
    const PluginAnswers& answers = session.identity();

    QSplashScreen splash(QPixmap(fromPlugin(answers.splashImage)));
    splash.show();
    // The main event loop is not running yet, so pending events are processed by hand to get the
    // splash painted.
    QCoreApplication::processEvents();
    QElapsedTimer splashShown;
    splashShown.start();

    window.present(answers, session.reportText());
    session.checkForUpdate();
    if (options.screenshot.isEmpty()) {
        // Time spent in the update check counts towards the minimum: after a check of 600 ms,
        // about 900 ms remain. Events are still processed, so the splash keeps repainting.
        while (splashShown.elapsed() < splashMinimumMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    window.show();
    splash.finish(&window);
    // The notification is fetched after the update check that may produce it, and shown once its
    // parent window is visible.
    window.showNotification(session.takeNotification());

    int status = 0;
    if (!options.screenshot.isEmpty()) {
        // The timer fires only inside exec() below, which leaves the windows 300 ms to be laid out
        // and painted. The captured locals are still alive then, because exec() has not returned.
        QTimer::singleShot(settleBeforeScreenshotMs, &window, [&] {
            status = saveAndReport(window, splash, answers, options.screenshot);
            QCoreApplication::quit();
        });
    }
    // Returns when the last window is closed or when the screenshot handler calls quit(); status
    // stays 0 unless saving failed.
    QApplication::exec();
    session.shutDown();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const bool gui = asksForGui(argc, argv);
    if (gui && !hasDisplay(argc, argv)) {
        fail(QStringLiteral("--gui needs a display; without one, run it with QT_QPA_PLATFORM=offscreen and "
                            "--screenshot FILE"));
        return 2;
    }
    // Declared before the session, so it is destroyed after it and Qt objects inside the session
    // never outlive the application object.
    std::unique_ptr<QCoreApplication> app;
    if (gui)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellvantor-demo"));

    // The application object has already removed the options Qt handles itself, such as -platform,
    // so the parser does not see them.
    const ParsedOptions parsed = parseDemoOptions(QCoreApplication::arguments());
    if (parsed.outcome == ParsedOptions::Invalid) {
        fail(parsed.error + QStringLiteral(" See --help."));
        return 2;
    }
    if (parsed.outcome == ParsedOptions::ShowHelp) {
        out(parsed.helpText);
        return 0;
    }
    const DemoOptions& options = parsed.options;

    // A path that starts with ":" names a resource compiled into the program, so the sample needs
    // no file on disk.
    const QString versionFilePath =
        options.versionFile.isEmpty() ? QStringLiteral(":/demo/lastQuellvantorVersion.txt") : options.versionFile;
    QFile versionFile(versionFilePath);
    // Read before prepare() changes the current directory, so a relative path is resolved from
    // where the user started the demo.
    if (!versionFile.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read the version file %1: %2").arg(versionFilePath, versionFile.errorString()));
        return 2;
    }

    HostSession session(options, versionFile.readAll());
    // Zero means ready; any other value is already explained on standard error and becomes the
    // exit status.
    if (const int status = session.prepare())
        return status;
    return gui ? runWindow(session, options) : runConsole(session);
}
