/*
 * Checks small shared helpers. These are Base64 encoding and decoding in several forms, including
 * the kind and offset of refusals; random filling; text for OS error numbers; threads started on a
 * stack of chosen size; and a printer that writes its parts as one line. Each test calls its
 * helper directly with fixed inputs.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cerrno>
#include <sstream>
#include <string>

#include "common/base64.h"
#include "common/diagnostic_line.h"
#include "common/random_bytes.h"
#include "platform/os_error.h"
#include "platform/stack_thread.h"

namespace wexo {
namespace {

using Kind = Base64Error::Kind;

struct EncodeCase {
    std::string bytes;
    Base64Form form;
    std::string text;
};

TEST(Base64Test, EncodesEachForm) {
    // One byte gives two characters plus two pads, and four bytes unpadded give six characters.
    // The URL form writes "-" and "_" where the standard form writes "+" and "/", and it drops
    // padding. Every case must also decode back to its bytes.
    const EncodeCase cases[] = {
        {"", kBase64, ""},
        {"f", kBase64, "Zg=="},
        {"fo", kBase64, "Zm8="},
        {"foo", kBase64, "Zm9v"},
        {"foob", kUnpaddedBase64, "Zm9vYg"},
        {"\xfb\xff", kBase64, "+/8="},
        {"\xfb\xff", kBase64Url, "-_8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes, c.form), c.text) << c.text;
        auto decoded = base64_decode(c.text, c.form);
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(*decoded, c.bytes) << c.text;
    }
}

struct RefusalCase {
    std::string text;
    Base64Form form;
    Kind kind;
    std::size_t offset;
};

TEST(Base64Test, RefusesWhatItsFormDoesNotWrite) {
    // Length errors carry offset 0. Symbol errors carry the position of the refused character: "="
    // at 1 or 2, a space, padding in the URL form, or "+" in the URL form. Trailing errors point
    // at the character with left-over bits. Three and five characters are refused as lengths.
    const RefusalCase cases[] = {
        {"Zg=", kBase64, Kind::Length, 0},          {"Z===", kBase64, Kind::Symbol, 1},
        {"Zm=v", kBase64, Kind::Symbol, 2},         {"Zm 9", kBase64, Kind::Symbol, 2},
        {"Zg==", kBase64Url, Kind::Symbol, 2},      {"+/8", kBase64Url, Kind::Symbol, 0},
        {"Zm9vY", kBase64Url, Kind::Length, 0},     {"Zh==", kCanonicalBase64, Kind::Trailing, 1},
        {"Zh", kUnpaddedBase64, Kind::Trailing, 1},
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text, c.form);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.text;
        EXPECT_EQ(decoded.error().offset, c.offset) << c.text;
    }
    // Left-over bits are read past unless the form is canonical.
    EXPECT_EQ(base64_decode("Zh==").value(), "f");
}

TEST(Base64Test, EncodesLongInputWithoutPaddingInside) {
    const std::string bytes(100'000, '\x7f');
    const std::string text = base64_encode(bytes);
    // 100,000 bytes leave one byte over a multiple of three, so the 133,336-character text ends in
    // "==" and holds no other "=".
    EXPECT_EQ(text.find('='), text.size() - 2);
    EXPECT_EQ(base64_decode(text, kCanonicalBase64).value(), bytes);
}

TEST(RandomBytesTest, FillsEachDrawAfresh) {
    std::array<unsigned char, 32> first{}, second{};
    ASSERT_TRUE(fill_random(first));
    ASSERT_TRUE(fill_random(second));
    EXPECT_NE(first, second);
    EXPECT_NE(first, decltype(first){});
}

TEST(OsErrorTextTest, NamesTheErrorAndItsNumber) {
    const std::pair<int, std::string> cases[] = {
        {ENOENT, "No such file or directory (os error 2)"},
        {EACCES, "Permission denied (os error 13)"},
        {EAGAIN, "Resource temporarily unavailable (os error 11)"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(platform::os_error_text(number), text);
}

// Reads the calling thread's stack size through the GNU pthread_getattr_np extension.
std::size_t own_stack_bytes() {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t bytes = 0;
    pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
    return bytes;
}

TEST(StackThreadTest, RunsTheBodyOnTheChosenStack) {
    // 1 MiB and 8 MiB; the body must see exactly the chosen size, and after join the thread is no
    // longer joinable.
    for (const std::size_t chosen : {std::size_t{1} << 20, std::size_t{8} << 20}) {
        std::size_t seen = 0;
        auto thread = platform::StackThread::start(chosen, [&] { seen = own_stack_bytes(); });
        ASSERT_TRUE(thread);
        thread->join();
        EXPECT_EQ(seen, chosen);
        EXPECT_FALSE(thread->joinable());
    }
}

TEST(StackThreadTest, ReportsTheSystemsErrorWhenTheStackCannotBeHad) {
    // A stack of 2^62 bytes cannot be had, so start must return the system's nonzero error number
    // instead of a thread.
    auto thread = platform::StackThread::start(std::size_t{1} << 62, [] {});
    ASSERT_FALSE(thread);
    EXPECT_NE(thread.error(), 0);
}

TEST(DiagnosticLineTest, WritesThePartsAsOneLine) {
    // Parts are written back to back with one newline; a call with no parts writes only the
    // newline.
    std::ostringstream out;
    print_line(out, "📁 Output path: ", "/tmp/a.mp3");
    print_line(out, "✅ File read: ", 42, " bytes");
    print_line(out);
    EXPECT_EQ(out.str(), "📁 Output path: /tmp/a.mp3\n✅ File read: 42 bytes\n\n");
}

}  // namespace
}  // namespace wexo
