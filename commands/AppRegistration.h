#pragma once
// What the platform's naming tells about an application: its name from its registration file,
// and its UID from the registration resource's header or, failing that, from a name that
// carries one.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace commands {

// The application a registration file's name registers: "calc_reg.rsc" gives "calc" (letter
// case ignored in the suffix); an empty text for any other name.
QString registeredName(QStringView fileName);

// The application's UID from the first 16 bytes of its registration resource: the resource
// file's three UIDs and their check value. Only a header whose second UID marks a registration
// resource and whose check value matches gives one; anything else gives nothing, so a damaged
// or foreign file never names another application's private folder.
std::optional<quint32> registrationUid(const QByteArray& header);
// The header of a registration resource whose application has `uid`, as the platform's
// resource compiler writes it.
QByteArray registrationHeader(quint32 uid);

// The UID a name carries at its end, "<name>_<8 hex digits>" or "<name>_0x<8 hex digits>".
std::optional<quint32> uidInName(QStringView name);

// The private folder name of a UID: eight lower-case hex digits.
QString uidFolderName(quint32 uid);

} // namespace commands
