// Reader of Intel HEX memory initialisation files: one record per memory
// word, with data (00), end-of-file (01) and extended linear address (04)
// records. The word of a data record is its data bytes, first byte most
// significant, truncated to the memory's data width; words the file does not
// set keep the format value. Problems that leave the contents unusable throw
// hexParseException, the others are MATLAB warnings.
#pragma once

#include "StorageSupport.h"

#include "mex.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace storage {

template <class T>
class CIntelHex {
public:
    // Each instantiation has its own.
    class hexParseException : public MessageException {
    public:
        using MessageException::MessageException;
    };

    // Reads the whole file for a memory of `words` words (at least 1) whose
    // format, and fill, is that of `format`.
    CIntelHex(std::string file, std::string block, std::uint64_t words, T const& format)
        : data_width(static_cast<std::uint32_t>(format.wl())),
          record_width(data_width),
          number_of_words(words),
          file_name(std::move(file)),
          block_name(std::move(block)),
          format_value(format)
    {
        std::ifstream in(file_name);
        if (!in.good())
            throw hexParseException(block_name + ": Can't open file " + file_name + " for reading");
        data.assign(number_of_words, format_value);
        set.assign(number_of_words, false);
        read_records(in);
    }

    std::vector<T> getData() const { return data; }

private:
    static constexpr std::size_t max_line = 4096;

    struct Record {
        unsigned byte_count = 0;
        unsigned address_field = 0;
        unsigned type = 0;
        std::vector<std::uint8_t> bytes;
        unsigned checksum = 0;

        bool checksum_valid() const
        {
            unsigned sum = byte_count + (address_field >> 8) + (address_field & 0xFF) + type;
            for (std::uint8_t b : bytes)
                sum += b;
            return ((0x100 - (sum & 0xFF)) & 0xFF) == checksum;
        }
    };

    void read_records(std::istream& in)
    {
        std::uint32_t base = 0;
        std::uint32_t largest = 0;
        bool width_warning_given = false;
        char line[max_line + 1];
        for (;;) {
            // A failed read ends the file without its end record; so does a
            // line beyond the buffer.
            if (!in.getline(line, sizeof line))
                throw hexParseException(block_name + ": Error reading file " + file_name);
            ++line_number;
            // A line holds a record only from its first character on; one
            // that would be a record but for what precedes its colon is
            // skipped all the same, with a word.
            if (line[0] != ':') {
                if (std::char_traits<char>::find(line, std::char_traits<char>::length(line), ':'))
                    warn(block_name + ": Line number " + std::to_string(line_number) + " of initialization hex file " +
                         file_name + " does not start with ':' and is skipped.");
                continue;
            }
            Record const record = parse(line + 1);
            std::uint32_t const address = base + record.address_field;
            if (address > largest)
                largest = address;
            // A data record holds one word: its bytes are counted against the
            // word's bits, and a wider record gives its low bits (with the
            // width warning below).
            if (record.type == 0x00 && record.byte_count > data_width)
                throw hexParseException(block_name + ": Data is out of range while reading initialization hex file " +
                                        file_name + ", line number " + std::to_string(line_number));
            if (address >= number_of_words) {
                warn(block_name + ": Address is out of range while reading initialization hex file " + file_name +
                     ", line number " + std::to_string(line_number) +
                     ".\nThe largest address specified in the initialization hex file must be within the number "
                     "of words specified for the block. The usual cause for this error is that the number of "
                     "words in the initialization hex file is greater than, rather than equal to, that specified "
                     "for block. \n");
                break;
            }
            if (record.type == 0x00) {
                record_width = 8 * record.byte_count;
                if (record_width != data_width && !width_warning_given) {
                    width_warning_given = true;
                    warn_width();
                }
                if (!record.checksum_valid())
                    throw hexParseException(block_name + ": Invalid checksum while reading " + file_name +
                                            ", line number " + std::to_string(line_number));
                store(address, record);
            } else if (record.type == 0x01) {
                if (!record.checksum_valid())
                    throw hexParseException(block_name + ": Invalid checksum while reading last record in " +
                                            file_name);
                break;
            } else if (record.type == 0x04) {
                if (!record.checksum_valid())
                    throw hexParseException(block_name +
                                            ": Invalid checksum while reading Extended Linear Address Record "
                                            "(HEX386) " +
                                            file_name);
                std::uint32_t upper = 0;
                for (std::uint8_t b : record.bytes)
                    upper = upper << 8 | b;
                base = upper << 16;
            } else {
                throw hexParseException(block_name + ": Unsupported record type found in " + file_name +
                                        ", line number " + std::to_string(line_number));
            }
        }
        if (std::uint64_t(largest) + 1 < number_of_words)
            warn(block_name + ": Initialization file " + file_name + " only contains " +
                 std::to_string(std::uint64_t(largest) + 1) + " words; expecting " + std::to_string(number_of_words) +
                 ".\nThe number of words in the initialization hex file should be equal to that specified for "
                 "block.\n");
    }

    // The fields after the colon. Every field must be there in hexadecimal
    // digits; what follows the checksum (a carriage return) is not read.
    Record parse(char const* text) const
    {
        Record record;
        std::size_t const length = std::char_traits<char>::length(text);
        std::size_t position = 0;
        auto field = [&](int digits) {
            unsigned value = 0;
            for (int i = 0; i < digits; ++i, ++position) {
                int const digit = position < length ? hex_digit(text[position]) : -1;
                if (digit < 0)
                    throw hexParseException(block_name + ": Malformed record while reading " + file_name +
                                            ", line number " + std::to_string(line_number));
                value = value << 4 | static_cast<unsigned>(digit);
            }
            return value;
        };
        record.byte_count = field(2);
        record.address_field = field(4);
        record.type = field(2);
        for (unsigned i = 0; i < record.byte_count; ++i)
            record.bytes.push_back(static_cast<std::uint8_t>(field(2)));
        record.checksum = field(2);
        return record;
    }

    static int hex_digit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The word is built afresh from the format value, so a later record for
    // the same address replaces the earlier word rather than adding bits to it.
    void store(std::uint32_t address, Record const& record)
    {
        if (set[address])
            warn(block_name + ": Address " + std::to_string(address) +
                 " is set more than once in initialization hex file " + file_name + ", line number " +
                 std::to_string(line_number) + ". The later record replaces the earlier one.");
        set[address] = true;
        T word(format_value);
        std::uint32_t const bits = 8 * record.byte_count < data_width ? 8 * record.byte_count : data_width;
        for (std::uint32_t k = 0; k < bits; ++k)
            if (record.bytes[record.byte_count - 1 - k / 8] >> (k % 8) & 1)
                word[k] = true;
        data[address] = word;
    }

    void warn_width() const
    {
        std::string text = block_name + ": The data width specified in initialization hex file " + file_name + " is " +
                           std::to_string(record_width) + ", but the requested data width on the block is " +
                           std::to_string(data_width) + ". ";
        if (record_width < data_width)
            text += "The remaining " + std::to_string(data_width - record_width) +
                    " memory bits may be removed by synthesis, which may affect your design. Make sure hex file "
                    "and memory block data widths match.\n";
        warn(text);
    }

    static void warn(std::string const& text) { mexWarnMsgTxt(text.c_str()); }

    std::uint32_t data_width;
    std::uint32_t record_width;
    std::uint64_t number_of_words;
    std::uint32_t line_number = 0;
    std::vector<T> data;
    std::vector<bool> set; // words a record has set
    std::string file_name;
    std::string block_name;
    T format_value;
};

} // namespace storage
