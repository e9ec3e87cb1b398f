// The size of each item the presence scan found, in its box's tooltip.
#include "app/Unit1.h"

#include "catalogue/Catalogue.h"
#include "commands/ItemSizes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <memory>

void TForm1::measureItemSizes(const commands::ItemSet& found) {
    const int scan = ++m_sizingScan;
    m_itemSizes.clear(); // the last firmware's figures must not stay on this one's boxes
    showItemSizes();
    if (found.isEmpty())
        return;
    // One measuring walk over every item found; its per-item figures are each item's alone.
    // It reads only the lists and the firmware, so the window stays responsive meanwhile.
    auto sizes = std::make_shared<QList<commands::ItemSize>>();
    QThread* thread = QThread::create([where = locations(), found, sizes] {
        const commands::MeasureReport report = commands::measureSelected(where, found);
        if (report.measured())
            *sizes = report.items;
    });
    m_sizing.append(thread);
    connect(thread, &QThread::finished, this, [this, thread, scan, sizes] {
        m_sizing.removeOne(thread);
        thread->deleteLater();
        if (scan != m_sizingScan)
            return; // a later scan measures again
        m_itemSizes = *sizes;
        showItemSizes();
    });
    // Started from the event loop: at start-up the scan runs before the window shows, and the
    // walk must not take the processor from the window while it is being put on screen.
    QMetaObject::invokeMethod(
        this, [this, thread = QPointer<QThread>(thread)] { startSizing(thread); }, Qt::QueuedConnection);
}

void TForm1::startSizing(QThread* thread) {
    if (thread && m_sizing.contains(thread) && !thread->isRunning() && !thread->isFinished())
        thread->start(QThread::LowPriority);
}

void TForm1::showItemSizes() {
    for (std::size_t index = 0; index < catalogue::kCatalogue.size(); ++index)
        showItemToolTip(index);
}

void TForm1::showItemToolTip(std::size_t index) {
    const int box = catalogue::kCatalogue[index].checkBox;
    QString line;
    for (const commands::ItemSize& size : m_itemSizes)
        if (size.item == index)
            line = commands::sizeLine(size.files, size.bytes, HintItemFiles, HintItemOneFile,
                                      QLocale::system().decimalPoint());
    CheckBox(box)->setToolTip(commands::checkBoxToolTip(box, line, backupLineOf(index)));
}

void TForm1::waitForItemSizes() {
    while (!m_sizing.isEmpty()) {
        startSizing(m_sizing.constLast());
        m_sizing.constLast()->wait();
        QCoreApplication::processEvents(); // delivers its finished() to the tooltips
    }
}
