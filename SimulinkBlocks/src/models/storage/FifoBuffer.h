// The store of a single-clock FIFO: a ring of words with its read and write
// positions, the usage count and the flags, clocked once per step. It models
// the hardware's normal and show-ahead read modes and, in show-ahead mode,
// the late empty flag of a FIFO built from memory blocks: after the first
// write into an empty FIFO, empty stays set until the next accepted write.
//
// The ring has one position more than the next power of two not below the
// depth, so the word shown in normal mode is never overwritten while shown.
#pragma once

#include <cstdint>
#include <vector>

namespace storage {

template <class T>
class FifoBuffer {
public:
    // The words are copies of the q register, so they carry its format.
    FifoBuffer(int depth, T* q_, bool show_ahead_, bool les_only) : q(q_), show_ahead(show_ahead_)
    {
        std::uint32_t p = 1;
        while (p < static_cast<std::uint32_t>(depth))
            p <<= 1;
        index_limit = p - 1;
        count_limit = static_cast<std::uint32_t>(depth) - 1;
        ring_size = p + 1;
        // A one-word FIFO cannot hold the second word that the late empty
        // flag waits for: it would take that word beyond its depth and
        // overwrite the first before full is set. It shows its word as a FIFO
        // of logic elements does.
        late_empty = show_ahead_ && !les_only && depth > 1;
        words.assign(ring_size, *q_);
    }
    bool is_full() const { return full; }
    bool is_empty() const { return empty; }
    std::uint32_t used() const { return count; }

    void clock(T const& data, bool read_request, bool write_request, bool clear)
    {
        if (clear) {
            *q = 0;
            full = false;
            empty = true;
            empty_pending = true;
            read_index = write_index = count = 0;
            for (T& word : words)
                word = *q;
            return;
        }
        // Requests against an empty (read) or a full (write) FIFO are ignored.
        bool const read = read_request && !empty;
        bool const write = write_request && !full;
        if (read && write)
            read_and_write(data);
        else if (write)
            write_only(data);
        else if (read)
            read_only();
    }

private:
    std::uint32_t next(std::uint32_t i) const { return i <= index_limit ? i + 1 : 0; }

    void read_and_write(T const& data)
    {
        if (late_empty) {
            empty = empty_pending;
            empty_pending = false;
        } else {
            empty = false;
        }
        write_index = next(write_index);
        read_index = next(read_index);
        words[write_index] = data;
        *q = words[read_index];
    }

    void write_only(T const& data)
    {
        bool was_empty;
        if (late_empty) {
            was_empty = empty_pending;
            empty = empty_pending;
            empty_pending = false;
        } else {
            was_empty = empty && show_ahead;
            empty = false;
        }
        // Usually the word already shown; where a pending empty clears, the
        // oldest word reaches q here.
        if (!(empty && show_ahead))
            *q = words[read_index];
        full = count == count_limit && !empty;
        count = count > count_limit ? 0 : count + 1;
        write_index = next(write_index);
        words[write_index] = data;
        if (was_empty) {
            read_index = write_index;
            *q = words[read_index];
        }
        if (late_empty && empty)
            *q = 0;
    }

    void read_only()
    {
        full = false;
        count = count == 0 ? count_limit : count - 1;
        empty = count == 0;
        empty_pending = empty;
        read_index = next(read_index);
        if (show_ahead && empty)
            *q = 0;
        else
            *q = words[read_index];
    }

    std::vector<T> words;
    T* q; // the model's q register, in a port value of the framework
    bool show_ahead;
    bool late_empty = false; // memory show-ahead of two or more words
    bool full = false;
    bool empty = true;
    bool empty_pending = true;
    std::uint32_t read_index = 0; // normal mode: the word on q; show-ahead: the oldest word
    std::uint32_t write_index = 0; // the word last written
    std::uint32_t count = 0;
    std::uint32_t index_limit = 0;
    std::uint32_t count_limit = 0;
    std::uint32_t ring_size = 0;
};

} // namespace storage
