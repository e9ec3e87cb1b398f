#pragma once
// A reusable buffer of bytes that keeps its memory between uses and does not clear what it
// grows by: the callers write every byte they read back (an entry's data, a deflated entry).
#include <cstddef>
#include <memory>

namespace archiver {

class ByteBuffer {
  public:
    // Makes room for `size` bytes; the content is unspecified until written.
    void resize(std::size_t size) {
        if (!m_bytes || size > m_capacity) {
            m_capacity = size > 0 ? size : 1; // data() is never null
            m_bytes = std::make_unique_for_overwrite<char[]>(m_capacity);
        }
        m_size = size;
    }
    char* data() { return m_bytes.get(); }
    const char* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

  private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace archiver
