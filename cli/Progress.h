#pragma once
// Progress of a long command on standard error, one line rewritten in place. It shows only
// when standard error is a terminal, so scripts and pipes get clean output.
#include <QString>

namespace cli {

class Progress {
  public:
    // Shows nothing when `wanted` is false or standard error is no terminal.
    explicit Progress(bool wanted);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // "<done>/<total> <what>" in place of the previous line.
    void show(int done, int total, const QString& what);
    // Clears the line, so what follows starts on a clean one.
    void clear();

  private:
    bool m_enabled;
    qsizetype m_shown = 0;
};

} // namespace cli
