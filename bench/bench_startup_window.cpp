// The yardstick for start-up: a bare Qt Widgets window with 46 check boxes and nothing else,
// started the same way as romsweep by bench_startup.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    auto* grid = new QGridLayout(&window);
    constexpr int kBoxes = 46;
    constexpr int kRows = 16;
    for (int i = 0; i < kBoxes; ++i)
        grid->addWidget(new QCheckBox(QStringLiteral("Item %1").arg(i + 1), &window), i % kRows, i / kRows);
    window.show();
    return app.exec();
}
