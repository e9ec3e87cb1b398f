// Files other programs need: the marks on the removal list and the text of Delete's warning.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "commands/Guard.h"

#include <QTimer>

namespace {
// With 7 protected files the warning lists 5 and gives the remaining 2 as a number.
constexpr int kFilesShown = 5;
} // namespace

// Recomputes the marks for the whole removal list with the current ticks. An empty list skips the
// search and just clears the marks.
void TForm1::showProtectedLines() {
    const QStringList& lines = ListBox1Lines->lines();
    // A table that cannot be read marks nothing here; Delete names it before it deletes.
    markProtected(lines.isEmpty() ? commands::GuardReport()
                                  : commands::findProtected(locations(), lines, commands::ItemSet::copyOf(*this)));
}

// Checks again only the files that were protected before the deletion, which is a shorter search
// than the whole list. Marks on files that no longer come back from it disappear, since setMarks()
// is given a complete new table.
void TForm1::showProtectedLinesAfterDelete(const commands::GuardReport& before) {
    QStringList marked;
    for (const commands::ProtectedFile& file : before.files)
        marked.append(file.path);
    markProtected(marked.isEmpty() ? commands::GuardReport()
                                   : commands::findProtected(locations(), marked, commands::ItemSet::copyOf(*this)));
}

void TForm1::markProtected(const commands::GuardReport& guard) {
    // Marking directly also cancels a queued update: the timer in showProtectedLinesSoon() finds
    // the flag cleared and does nothing.
    m_protectedPending = false;
    QHash<QString, QString> tooltips;
    for (const commands::ProtectedFile& file : guard.files)
        tooltips.insert(file.path, HintProtected.arg(commands::describeUsers(file.neededBy, 6, MsgAndMore)));
    ListBox1Lines->setMarks(std::move(tooltips));
}

// Folds several requests into one search: the first sets the flag and queues a zero timer, and
// further ones return until it has run from the event loop.
void TForm1::showProtectedLinesSoon() {
    if (m_protectedPending || ListBox1Lines->lines().isEmpty())
        return;
    m_protectedPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_protectedPending)
            showProtectedLines();
    });
}

QString TForm1::protectedFilesText(const QList<commands::ProtectedFile>& files) const {
    QString text = MsgProtectedFiles + QLatin1Char('\n');
    for (qsizetype i = 0; i < files.size() && i < kFilesShown; ++i)
        text += QLatin1Char('\n') + files.at(i).path + QStringLiteral("\n    ") +
                MsgProtectedNeededBy.arg(commands::describeUsers(files.at(i).neededBy, 6, MsgAndMore));
    if (files.size() > kFilesShown)
        text += QStringLiteral("\n... ") + MsgAndMore.arg(files.size() - kFilesShown);
    return text + QStringLiteral("\n\n") + MsgProtectedQuestion;
}
