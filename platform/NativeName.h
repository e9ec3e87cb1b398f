#pragma once
// A path or name in the file system's encoding for one system call. ASCII, which nearly every
// firmware name is, goes into a buffer on the stack; anything else through QFile::encodeName,
// so both give the same bytes. Commands make one per file they touch.
#include <QByteArray>
#include <QFile>
#include <QStringView>
#include <cstddef>

namespace platform {

class NativeName {
  public:
    explicit NativeName(QStringView text) {
        if (text.size() < qsizetype(sizeof m_small)) {
            qsizetype i = 0;
            for (; i < text.size(); ++i) {
                const char16_t unit = text[i].unicode();
                if (unit >= 0x80)
                    break;
                m_small[i] = char(unit);
            }
            if (i == text.size()) {
                m_small[i] = '\0';
                m_data = m_small;
                return;
            }
        }
        m_large = QFile::encodeName(text.toString());
        m_data = m_large.constData();
    }
    NativeName(const NativeName&) = delete;
    NativeName& operator=(const NativeName&) = delete;

    const char* get() const { return m_data; }

  private:
    char m_small[256];
    QByteArray m_large;
    const char* m_data = nullptr;
};

} // namespace platform
