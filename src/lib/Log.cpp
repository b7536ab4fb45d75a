/*
 * Formats printf-style text from typed values and prints log lines and timings on the console.
 * formatValues walks the format, has readConversion parse and check each conversion, and passes it
 * with the next value to convert, which either builds a directive for snprintf or, for %s, lays
 * out the text itself. Whatever does not fit ends in refuse, which throws, so a caller gets the
 * whole text or none. The timing functions share one map of marks, and debug_timeEnd needs an
 * earlier debug_time with the same label.
 */
#include "lib/Log.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/ErrorGuard.h"

namespace qz {

namespace {

struct Conversion {
    std::string flags;
    // For width and precision, -1 means not given. This keeps "%.0f" (precision 0) apart from
    // "%f".
    int width = -1;
    int precision = -1;
    char conversion = 0;
    std::string text;  // the conversion as written, for messages
};

[[noreturn]] void refuse(const std::string& what) {
    throw Error("bad format: " + what);
}

const char* kindName(const FormatValue& value) {
    // The cases follow the order of the alternatives in FormatValue, so a change there must be
    // made here and in toText too.
    switch (value.index()) {
        case 0:
            return "nothing";
        case 1:
            return "a boolean";
        case 2:
        case 3:
            return "a whole number";
        case 4:
            return "a real";
        default:
            return "a text";
    }
}

// Reads one conversion after its '%' at `pos`; leaves `pos` after it.
Conversion readConversion(std::string_view format, std::size_t& pos) {
    // Parses in printf order: flags, width, precision, conversion letter. For "%-8.3f" that gives
    // flags "-", width 8, precision 3 and 'f'. `start` points back at the '%' so that messages can
    // quote the whole conversion.
    Conversion conv;
    const std::size_t start = pos - 1;
    // Reads at most two digits and leaves `out` alone when there are none, so a missing width
    // stays -1. A third digit is refused, as in "%123d", which keeps widths and precisions at 99
    // or less.
    auto digits = [&](int& out) {
        int count = 0;
        int value = 0;
        while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
            if (++count > 2)
                refuse("width or precision too long in '" + std::string(format.substr(start, pos - start + 1)) + "'");
            value = value * 10 + (format[pos] - '0');
            ++pos;
        }
        if (count > 0) out = value;
        return count;
    };
    while (pos < format.size() && std::string_view("-+ #0").find(format[pos]) != std::string_view::npos) {
        conv.flags.push_back(format[pos++]);
        // Repeated flags count too, so the sixth flag character is refused even if it is a
        // duplicate.
        if (conv.flags.size() > 5) refuse("too many flags in '" + std::string(format.substr(start, pos - start)) + "'");
    }
    digits(conv.width);
    if (pos < format.size() && format[pos] == '.') {
        ++pos;
        // A dot without digits means precision 0, as in printf: "%.f" prints no decimals.
        conv.precision = 0;
        digits(conv.precision);
    }
    // Must come before the letter is read: a format ending in "%" or "%5" has no character left at
    // `pos`.
    if (pos >= format.size()) refuse("unfinished conversion '" + std::string(format.substr(start)) + "'");
    conv.conversion = format[pos++];
    conv.text = std::string(format.substr(start, pos - start));

    // Worked out here but thrown only after the switch, so an unknown letter is reported as an
    // invalid conversion rather than as a bad flag.
    const bool badFlag = [&] {
        for (char f : conv.flags) {
            // '#' only changes %x %f %g; '0', '+' and ' ' mean nothing to texts and characters.
            if (f == '#' && std::string_view("xfg").find(conv.conversion) == std::string_view::npos) return true;
            if (f != '-' && f != '#' && (conv.conversion == 's' || conv.conversion == 'c')) return true;
        }
        return false;
    }();
    switch (conv.conversion) {
        case 'd':
        case 'i':
        case 'x':
        case 'f':
        case 'g':
        case 's':
            break;
        case 'c':
            if (conv.precision >= 0) refuse("precision given to '" + conv.text + "'");
            break;
        default:
            refuse("invalid conversion '" + conv.text + "'");
    }
    if (badFlag) refuse("flag not allowed in '" + conv.text + "'");
    return conv;
}

// Puts the checked parts back together with a length modifier that suits the C argument: "%05d"
// with length "ll" becomes "%05lld".
std::string printfDirective(const Conversion& conv, const char* length, char conversion) {
    std::string out = "%";
    out += conv.flags;
    if (conv.width >= 0) out += std::to_string(conv.width);
    if (conv.precision >= 0) {
        out += '.';
        out += std::to_string(conv.precision);
    }
    out += length;
    out.push_back(conversion);
    return out;
}

// The directive is built here from checked parts, and the value's type matches it.
template <class T>
std::string printOne(const std::string& directive, T value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The first call only measures. The buffer then gets one byte more for the terminator that
    // snprintf writes, and the resize below drops it. Going by the size keeps a zero byte printed
    // by %c in the result.
    const int size = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (size < 0) refuse("cannot format '" + directive + "'");
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive.c_str(), value);
#pragma GCC diagnostic pop
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// Fills just one of the two outputs, and `isUnsigned` tells which. Unsigned values stay apart
// because those above the signed 64-bit maximum would not fit `signedOut`. Booleans and texts give
// false.
bool wholeNumber(const FormatValue& value, std::int64_t& signedOut, std::uint64_t& unsignedOut, bool& isUnsigned) {
    isUnsigned = false;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        signedOut = *i;
        return true;
    }
    if (const auto* u = std::get_if<std::uint64_t>(&value)) {
        unsignedOut = *u;
        isUnsigned = true;
        return true;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // A real counts as whole only when it is one and fits.
        if (!std::isfinite(*d) || std::floor(*d) != *d || *d < -9.2233720368547758e18 || *d >= 9.2233720368547758e18) {
            return false;
        }
        // The range check above must precede this cast, which is undefined for a real that does
        // not fit. The limits are -2^63, which fits, and 2^63, which does not; 3.0 gives 3, while
        // 3.5 was refused.
        signedOut = static_cast<std::int64_t>(*d);
        return true;
    }
    return false;
}

// Turns one value into text. `index` counts from 0 and is used only in messages, which count from
// 1.
std::string convert(const Conversion& conv, const FormatValue& value, std::size_t index) {
    // Does not return, since refuse throws; the code after a call to it can rely on the value
    // having the right kind.
    const auto mismatch = [&](const char* wanted) {
        refuse("'" + conv.text + "' (value " + std::to_string(index + 1) + ") takes " + wanted + ", got " +
               kindName(value));
    };
    switch (conv.conversion) {
        case 'd':
        case 'i':
        case 'x':
        case 'c': {
            // A C++ char arrives as a one-character text.
            if (const auto* text = std::get_if<std::string>(&value);
                conv.conversion == 'c' && text && text->size() == 1) {
                // Going through unsigned char keeps bytes above 127 positive: 0xE9 is passed as
                // 233. An empty or longer text does not get here and fails the whole number check
                // below.
                return printOne(printfDirective(conv, "", 'c'),
                                static_cast<int>(static_cast<unsigned char>((*text)[0])));
            }
            std::int64_t s = 0;
            std::uint64_t u = 0;
            bool isUnsigned = false;
            if (!wholeNumber(value, s, u, isUnsigned)) mismatch("a whole number");
            if (conv.conversion == 'c') {
                const bool inRange = isUnsigned ? u <= 255 : (s >= 0 && s <= 255);
                if (!inRange)
                    refuse("'" + conv.text + "' (value " + std::to_string(index + 1) + ") is not a character");
                return printOne(printfDirective(conv, "", 'c'),
                                static_cast<int>(isUnsigned ? u : static_cast<std::uint64_t>(s)));
            }
            if (conv.conversion == 'x') {
                // A negative number shows its 64-bit two's complement pattern, so -1 prints as
                // ffffffffffffffff.
                return printOne(printfDirective(conv, "ll", 'x'),
                                static_cast<unsigned long long>(isUnsigned ? u : static_cast<std::uint64_t>(s)));
            }
            // Changes the letter to 'u', because a signed directive would show values from 2^63 up
            // as negative.
            if (isUnsigned) return printOne(printfDirective(conv, "ll", 'u'), static_cast<unsigned long long>(u));
            return printOne(printfDirective(conv, "ll", conv.conversion), static_cast<long long>(s));
        }
        case 'f':
        case 'g': {
            double d = 0;
            if (const auto* i = std::get_if<std::int64_t>(&value)) {
                // Whole numbers beyond 2^53 may be rounded here, as a double cannot hold them all
                // exactly.
                d = static_cast<double>(*i);
            } else if (const auto* u = std::get_if<std::uint64_t>(&value)) {
                d = static_cast<double>(*u);
            } else if (const auto* r = std::get_if<double>(&value)) {
                d = *r;
            } else {
                mismatch("a number");
            }
            return printOne(printfDirective(conv, "", conv.conversion), d);
        }
        default: {  // 's'
            // Cut first, then padded, both counted in bytes: "%-6.3s" with "abcdef" gives "abc"
            // and three spaces. Without '-' the spaces go in front. Doing this without snprintf
            // keeps zero bytes inside the text.
            std::string text = toText(value);
            if (conv.precision >= 0 && text.size() > static_cast<std::size_t>(conv.precision)) {
                text.resize(static_cast<std::size_t>(conv.precision));
            }
            if (conv.width > 0 && text.size() < static_cast<std::size_t>(conv.width)) {
                const std::string pad(static_cast<std::size_t>(conv.width) - text.size(), ' ');
                text = conv.flags.find('-') != std::string::npos ? text + pad : pad + text;
            }
            return text;
        }
    }
}

std::unordered_map<std::string, double>& marks() {
    static std::unordered_map<std::string, double> map;
    return map;
}

}  // namespace

std::string numberText(double value) {
    char buffer[32];
    // At most 14 significant digits, with trailing zeros dropped: 5.0 gives "5" and 0.1 + 0.2
    // gives "0.3". The longest result, with sign and exponent, fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.14g", value);
    return buffer;
}

std::string toText(const FormatValue& value) {
    switch (value.index()) {
        case 0:
            return "nil";
        case 1:
            return std::get<bool>(value) ? "true" : "false";
        case 2:
            return std::to_string(std::get<std::int64_t>(value));
        case 3:
            return std::to_string(std::get<std::uint64_t>(value));
        case 4:
            return numberText(std::get<double>(value));
        default:
            return std::get<std::string>(value);
    }
}

// Copies plain text up to each '%' and uses up the values in order. "a%d%%" with the value 5 gives
// "a5%".
std::string formatValues(std::string_view format, std::span<const FormatValue> values) {
    std::string out;
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t percent = format.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, percent - pos));
        pos = percent + 1;
        // "%%" is handled before readConversion and takes no value, so it does not count as a
        // conversion.
        if (pos < format.size() && format[pos] == '%') {
            out.push_back('%');
            ++pos;
            continue;
        }
        const Conversion conv = readConversion(format, pos);
        // Checked before values[used] is read, since indexing a span past its end is undefined.
        if (used >= values.size()) {
            refuse("no value for '" + conv.text + "' (conversion " + std::to_string(used + 1) + ")");
        }
        out += convert(conv, values[used], used);
        ++used;
    }
    // Left-over values are an error too: two values for "%d" are refused, though the text is
    // complete by then.
    if (used != values.size()) {
        refuse(std::to_string(values.size()) + " values given for " + std::to_string(used) + " conversions");
    }
    return out;
}

void printLine(const std::string& line) {
    platform::Console::shared().print(line);
}

void printTraceback(int skipFrames) {
    printLine(platform::stackTraceback(skipFrames + 1));
}

void debug_time(const std::string& label) {
    // Starting a label again overwrites its earlier mark.
    marks()[label] = platform::wallClock().nowSeconds();
}

void debug_timeEnd(const std::string& label) {
    const auto found = marks().find(label);
    if (found == marks().end()) return;
    // Worked out before the erase, which makes `found` invalid.
    const double ms = (platform::wallClock().nowSeconds() - found->second) * 1000.0;
    marks().erase(found);
    // The precision "03" is read as two digits with the value 3, so the time has three decimals.
    printLine(qz::format("%s :  %.03f ms", label, ms));
}

}  // namespace qz
