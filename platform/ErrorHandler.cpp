/*
 * Shows one error box for the exception being handled, worded by its type.
 */
#include "platform/ErrorHandler.h"

#include <QString>

namespace platform {

void reportCurrentException(Dialogs& dialogs) {
    try {
        // Rethrows to sort by type; with no exception being handled this calls std::terminate.
        throw;
    } catch (const FileError& e) {
        dialogs.error(e.message());
    } catch (const std::exception& e) {
        dialogs.error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        dialogs.error(QStringLiteral("An unexpected error ended the command."));
    }
}

} // namespace platform
