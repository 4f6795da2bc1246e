/*
 * These tests check the wire format that requests travel in. A request built in code goes through
 * encode_request, then bytes_of and parse_request, and must come back field by field. Truncated,
 * extended, altered or oversized frames must be refused, and the list, text and answer-header
 * parsers must refuse input whose sizes do not add up. Remote window handles are split back into
 * owner and number, and socket names yield a pid only when well formed.
 */
#include "plat/Window.h"
#include "ui/RemoteListener.h"
#include "ui/RemoteWire.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::ui;

namespace {

// data_id has a different value in each byte, so a wrong byte order shows; the length-3
// std::string keeps the embedded NUL that a plain literal would end at.
wire::Request copy_data_request() {
    wire::Request request;
    request.kind = wire::Kind::copy_data;
    request.window = 9;
    request.sender = reinterpret_cast<std::uintptr_t>(make_remote_handle(1234, 5));
    request.data_id = 0x0102030405060708u;
    request.bytes = std::string("x\0y", 3);
    return request;
}

// The parsed request is thrown away; only success counts.
bool parses(const std::string& frame) {
    wire::Request request;
    return wire::parse_request(wire::bytes_of(frame), request);
}

} // namespace

TEST(RemoteWire, CopyDataRecordRoundTripsLittleEndian) {
    const std::string frame = wire::encode_request(copy_data_request());
    // The explicit length 12 is needed because the literal holds NUL bytes.
    EXPECT_EQ(frame.substr(0, 12), std::string("CWQ1\x04\0\0\0\x1b\0\0\0", 12));
    wire::Request back;
    ASSERT_TRUE(wire::parse_request(wire::bytes_of(frame), back));
    EXPECT_EQ(back.kind, wire::Kind::copy_data);
    EXPECT_EQ(back.window, 9u);
    EXPECT_EQ(back.sender, copy_data_request().sender);
    EXPECT_EQ(back.data_id, 0x0102030405060708u);
    EXPECT_EQ(back.bytes, std::string("x\0y", 3));
}

TEST(RemoteWire, MalformedRequestsAreRefused) {
    const std::string frame = wire::encode_request(copy_data_request());
    // Every strict prefix, the empty one included, must fail.
    for (size_t size = 0; size < frame.size(); ++size)
        EXPECT_FALSE(parses(frame.substr(0, size))) << size;
    EXPECT_FALSE(parses(frame + 'z'));
    EXPECT_FALSE(parses(std::string(frame).replace(0, 1, "X")));               // magic
    EXPECT_FALSE(parses(std::string(frame).replace(4, 1, "\x06")));            // kind
    EXPECT_FALSE(parses(std::string(frame).replace(32, 1, "\x02")));           // cbData against the body
    EXPECT_FALSE(parses(std::string(frame).replace(8, 4, "\0\0\2\0", 4)));     // body length beyond the limit

    wire::Request list;
    // A default request has no body and still parses.
    EXPECT_TRUE(parses(wire::encode_request(list)));
    std::string with_tail = wire::encode_request(list) + "abcd";
    // Offset 8 is the low byte of the body length, so the header now claims the four tail bytes;
    // the frame is still refused.
    with_tail[8] = 4;
    EXPECT_FALSE(parses(with_tail));

    // The largest hand-over passes, one byte more does not.
    wire::Request big = copy_data_request();
    // The boundary exactly: max_copy_data_bytes passes, one more fails.
    big.bytes.assign(max_copy_data_bytes, 'b');
    EXPECT_TRUE(parses(wire::encode_request(big)));
    big.bytes += 'b';
    EXPECT_FALSE(parses(wire::encode_request(big)));
}

// A start's desktop startup id goes ahead of its copy-data, within its limit.
TEST(RemoteWire, StartupIdRecordRoundTripsWithinItsLimit) {
    wire::Request request;
    request.kind = wire::Kind::startup_id;
    request.window = 3;
    request.bytes = "launcher-1_TIME42";
    wire::Request back;
    ASSERT_TRUE(wire::parse_request(wire::bytes_of(wire::encode_request(request)), back));
    EXPECT_EQ(back.kind, wire::Kind::startup_id);
    EXPECT_EQ(back.window, 3u);
    EXPECT_EQ(back.bytes, request.bytes);
    request.bytes.assign(wire::max_startup_id_bytes + 1, 'i');
    EXPECT_FALSE(parses(wire::encode_request(request)));
}

TEST(RemoteWire, AnswersThatDoNotAddUpAreRefused) {
    std::vector<uint32_t> numbers;
    EXPECT_FALSE(wire::parse_list(wire::bytes_of(wire::encode_list({3, 7}) + "x"), numbers));
    EXPECT_FALSE(wire::parse_list(wire::bytes_of(std::string("\xff\xff\xff\xff", 4)), numbers));
    std::wstring text;
    EXPECT_FALSE(wire::parse_text(wire::bytes_of("abc"), text));
    uint32_t status = 0, length = 0;
    EXPECT_FALSE(wire::parse_answer_header(wire::bytes_of(std::string("CWA1\0\0\0\0\0\0\x20\0", 12)), status, length));
}

TEST(RemoteWire, HandlesCarryTheOwnerAndItsNumber) {
    // The extreme values given here must survive the split.
    HWND window = make_remote_handle(4194303, 0xFFFFFFFFu);
    EXPECT_TRUE(is_remote(window));
    int pid = 0;
    uint32_t number = 0;
    ASSERT_TRUE(split_remote_handle(window, pid, number));
    EXPECT_EQ(pid, 4194303);
    EXPECT_EQ(number, 0xFFFFFFFFu);
    // The first three keep remote_handle_bit with other bits wrong; the last lacks the bit; each
    // must be refused.
    for (std::uintptr_t bad : {remote_handle_bit | 5, remote_handle_bit | std::uintptr_t(7) << 32,
                               remote_handle_bit | std::uintptr_t(1) << 63 | std::uintptr_t(7) << 32 | 5,
                               std::uintptr_t(7) << 32 | 5})
        EXPECT_FALSE(split_remote_handle(reinterpret_cast<HWND>(bad), pid, number)) << std::hex << bad;

    EXPECT_EQ(pid_of_socket_name("4711.sock"), 4711);
    // Zero means refused: a zero pid, a leading zero, a non-digit, no digits, an extra suffix, or
    // a number too large.
    for (const char* name : {"0.sock", "047.sock", "4a.sock", ".sock", "4711.sock.new", "99999999999.sock"})
        EXPECT_EQ(pid_of_socket_name(name), 0) << name;
}
