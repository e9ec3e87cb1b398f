// Romsweep: removes pre-installed applications and themes from an unpacked Symbian firmware.
#include "app/DesignStyle.h"
#include "app/QtDialogs.h"
#include "app/StartUp.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "commands/Locations.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[]) {
    if (const std::optional<int> exitCode = answerWithoutWindow(argc, argv))
        return *exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Romsweep"));
    // Desktops match the window to romsweep.desktop and its icon through this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("romsweep"));
    applyDesignLook();
    // The icon is decoded and sent to the window system once the first window is on screen:
    // six sizes up to 256 px would otherwise hold that window back by several milliseconds.
    QTimer::singleShot(0, [] {
        QIcon icon;
        for (int size : {16, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/romsweep-%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
    });

    QtDialogs dialogs;
    platform::setDialogs(&dialogs);
    // Without a home folder the per-user files have no place: refuse before writing anything.
    if (const std::optional<QString> problem = commands::locationsProblem()) {
        dialogs.error(*problem);
        return 1;
    }

    TForm1 form1(nullptr, TForm1::DesignCaptions::LeftForFormShow);
    dialogs.setOwner(&form1);
    TForm2 form2(&form1);
    form1.setForm2(&form2);
    form1.showMainWindow(QApplication::arguments());
    return app.exec();
}
