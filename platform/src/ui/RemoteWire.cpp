/*
 * Encodes and decodes the frames sent over the window sockets: a 12-byte header of three
 * little-endian 32-bit numbers, then a body. Writers append bytes with put_u32, put_u64 and frame.
 * Readers go through Cursor, whose failure sticks, so a chain of reads needs one check at the end.
 * Requests are checked twice: parse_request_header judges the header alone, so the body length is
 * known from the first 12 bytes, then parse_request checks the whole frame and every inner length.
 * Answer bodies are encoded and parsed apart from the answer header.
 */
#include "ui/RemoteWire.h"

#include "plat/Text.h"

namespace plat::ui::wire {
namespace {

void put_u32(std::string& out, uint32_t value) {
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out += char(value >> shift & 0xFF);
}

void put_u64(std::string& out, uint64_t value) {
    // Low half first, so the 64-bit value is little-endian as a whole.
    put_u32(out, uint32_t(value));
    put_u32(out, uint32_t(value >> 32));
}

// Reads little-endian numbers and byte runs; any read past the end fails and
// every later one too.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool u32(uint32_t& value) {
        if (!take(4))
            return false;
        value = 0;
        // Rebuilds the four bytes just taken, highest index first, so the byte at at_ - 1 ends up
        // in the top 8 bits.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | bytes_[at_ - 4 + size_t(i)];
        return true;
    }
    bool u64(uint64_t& value) {
        uint32_t low = 0, high = 0;
        if (!u32(low) || !u32(high))
            return false;
        value = uint64_t(high) << 32 | low;
        return true;
    }
    bool run(size_t count, std::string& out) {
        if (!take(count))
            return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + at_ - count), count);
        return true;
    }
    // A failed cursor reports nothing left, so later length checks against left() fail too.
    size_t left() const { return ok_ ? bytes_.size() - at_ : 0; }
    bool at_end() const { return ok_ && at_ == bytes_.size(); }

private:
    bool take(size_t count) {
        // Comparing with the remaining size, not at_ + count, keeps a huge count from wrapping.
        // Once ok_ is false it stays false and at_ no longer moves.
        ok_ = ok_ && count <= bytes_.size() - at_;
        if (ok_)
            at_ += count;
        return ok_;
    }

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::string frame(uint32_t magic, uint32_t second, std::string_view body) {
    std::string out;
    out.reserve(header_bytes + body.size());
    put_u32(out, magic);
    put_u32(out, second);
    put_u32(out, uint32_t(body.size()));
    out += body;
    return out;
}

bool known_kind(uint32_t kind) {
    // Relies on the kinds being the contiguous values 1 to 5.
    return kind >= uint32_t(Kind::list) && kind <= uint32_t(Kind::startup_id);
}

// The only body length each kind can have (copy-data: at least its fixed part).
bool body_length_fits(Kind kind, uint32_t length) {
    switch (kind) {
    case Kind::list: return length == 0;
    case Kind::class_name:
    case Kind::window_text: return length == 4;
    case Kind::copy_data: return length >= copy_data_fixed_bytes && length <= max_request_body;
    case Kind::startup_id: return length >= 4 && length <= 4 + max_startup_id_bytes;
    }
    // Reached only for a Kind outside the enumerators; parse_request_header calls known_kind
    // first.
    return false;
}

} // namespace

std::string encode_request(const Request& request) {
    std::string body;
    // The window number leads every body but a list's, as the fixed lengths in body_length_fits
    // expect.
    if (request.kind != Kind::list)
        put_u32(body, request.window);
    // No length prefix: the id runs to the end of the body, and the header's length bounds it.
    if (request.kind == Kind::startup_id)
        body += request.bytes;
    if (request.kind == Kind::copy_data) {
        put_u64(body, request.sender);
        put_u64(body, request.data_id);
        put_u32(body, uint32_t(request.bytes.size()));
        body += request.bytes;
    }
    return frame(request_magic, uint32_t(request.kind), body);
}

bool parse_request_header(std::span<const uint8_t> header, uint32_t& body_length) {
    Cursor in(header);
    uint32_t magic = 0, kind = 0;
    if (!in.u32(magic) || !in.u32(kind) || !in.u32(body_length) || !in.at_end())
        return false;
    return magic == request_magic && known_kind(kind) && body_length_fits(Kind(kind), body_length);
}

bool parse_request(std::span<const uint8_t> frame, Request& request) {
    uint32_t body_length = 0;
    if (frame.size() < header_bytes || !parse_request_header(frame.first(header_bytes), body_length) ||
        frame.size() - header_bytes != body_length)
        return false;
    Cursor in(frame);
    uint32_t magic = 0, kind = 0, length = 0;
    // These reads cannot fail, since the header was already checked; they only step past it.
    in.u32(magic);
    in.u32(kind);
    in.u32(length);
    // Clears fields left over from any earlier use of the request.
    request = Request{};
    request.kind = Kind(kind);
    if (request.kind == Kind::list)
        return in.at_end();
    if (!in.u32(request.window))
        return false;
    if (request.kind == Kind::startup_id)
        return in.run(in.left(), request.bytes) && in.at_end();
    if (request.kind != Kind::copy_data)
        return in.at_end();
    uint32_t count = 0;
    if (!in.u64(request.sender) || !in.u64(request.data_id) || !in.u32(count))
        return false;
    // count must equal what follows the 24 fixed bytes: a 30-byte body allows only a count of 6.
    return count <= max_copy_data_bytes && count == in.left() && in.run(count, request.bytes) && in.at_end();
}

std::string encode_answer(uint32_t status, std::string_view body) { return frame(answer_magic, status, body); }

bool parse_answer_header(std::span<const uint8_t> header, uint32_t& status, uint32_t& body_length) {
    Cursor in(header);
    uint32_t magic = 0;
    if (!in.u32(magic) || !in.u32(status) || !in.u32(body_length) || !in.at_end())
        return false;
    // Any status passes; only the magic and the body length are judged.
    return magic == answer_magic && body_length <= max_answer_body;
}

std::string encode_list(const std::vector<uint32_t>& windows) {
    std::string body;
    put_u32(body, uint32_t(windows.size()));
    for (uint32_t number : windows)
        put_u32(body, number);
    return body;
}

bool parse_list(std::span<const uint8_t> body, std::vector<uint32_t>& windows) {
    Cursor in(body);
    uint32_t count = 0;
    // Multiplying in 64 bits keeps a count near 2^32 from overflowing; a count of 3 needs exactly
    // 12 more bytes.
    if (!in.u32(count) || uint64_t(count) * 4 != in.left())
        return false;
    windows.assign(count, 0);
    for (uint32_t& number : windows)
        in.u32(number);
    return in.at_end();
}

std::string encode_text(std::wstring_view text) { return to_utf16le(text); }

bool parse_text(std::span<const uint8_t> body, std::wstring& text) {
    // An odd length would split a UTF-16 code unit.
    if (body.size() % 2 != 0)
        return false;
    text = from_utf16le(body.data(), body.size());
    return true;
}

std::string encode_result(LRESULT result) {
    std::string body;
    // LRESULT always travels as 64 bits; parse_result casts it back.
    put_u64(body, uint64_t(result));
    return body;
}

bool parse_result(std::span<const uint8_t> body, LRESULT& result) {
    Cursor in(body);
    uint64_t value = 0;
    if (!in.u64(value) || !in.at_end())
        return false;
    result = LRESULT(value);
    return true;
}

} // namespace plat::ui::wire
