#include "archiver/EntryNames.h"

namespace archiver {

namespace {

QStringList components(const QString& stored) {
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts;
}

bool startsWithDriveLetter(const QString& name) {
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() &&
           name.at(0).unicode() < 128;
}

} // namespace

QString normalizedName(const QString& stored) {
    return components(stored).join(QLatin1Char('/'));
}

QString foldedName(const QString& stored) {
    return normalizedName(stored).toCaseFolded();
}

CheckedName checkStoredName(const QString& stored) {
    CheckedName checked;
    if (stored.startsWith(QLatin1Char('/')) || stored.startsWith(QLatin1Char('\\'))) {
        checked.refusal = QStringLiteral("absolute name");
        return checked;
    }
    if (startsWithDriveLetter(stored)) {
        checked.refusal = QStringLiteral("name with a drive letter");
        return checked;
    }
    const QStringList parts = components(stored);
    if (parts.contains(QStringLiteral(".."))) {
        checked.refusal = QStringLiteral("name with a \"..\" component");
        return checked;
    }
    if (parts.isEmpty()) {
        checked.refusal = QStringLiteral("empty name");
        return checked;
    }
    checked.parts = parts;
    return checked;
}

} // namespace archiver
