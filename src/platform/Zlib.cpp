/*
 * Converts whole buffers to and from zlib streams in memory, throwing Error on failure. Both
 * directions share one loop: point zlib at the unread input and the free output, call it once,
 * then advance `consumed` and `produced` by what it used. The output vector grows as needed and is
 * trimmed to `produced` at the end. Small wrapper objects own the zlib state, so it is released
 * when an error is thrown midway.
 */
#include "platform/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>

namespace platform::zlib {

namespace {

// zlib counts in uInt; longer buffers go through in pieces.
uInt piece(std::size_t left) {
    return static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
}

std::string reason(const z_stream& zs, int code) {
    if (zs.msg != nullptr) return zs.msg;
    return "zlib code " + std::to_string(code);
}

// If the constructor throws, the destructor does not run, so inflateEnd is called only on a stream
// that inflateInit set up. Copying is barred because two copies would release the same state.
struct Inflater {
    z_stream zs{};
    Inflater() {
        const int rc = inflateInit(&zs);
        if (rc != Z_OK) throw Error("zlib: cannot start inflating: " + reason(zs, rc));
    }
    ~Inflater() { inflateEnd(&zs); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

struct Deflater {
    z_stream zs{};
    explicit Deflater(int level) {
        const int rc = deflateInit(&zs, level);
        if (rc != Z_OK) throw Error("zlib: cannot start deflating at level " + std::to_string(level));
    }
    ~Deflater() { deflateEnd(&zs); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

}  // namespace

std::vector<std::uint8_t> inflate(std::span<const std::uint8_t> stream, std::size_t maxSize) {
    if (stream.empty()) throw Error("zlib: empty stream");
    Inflater inf;
    z_stream& zs = inf.zs;

    // One byte more than the bound is room enough to see that the bound is crossed.
    const std::size_t cap = maxSize == std::numeric_limits<std::size_t>::max() ? maxSize : maxSize + 1;
    // The output starts near a typical ratio and doubles, never beyond `cap`: the stream's own
    // claims never size the buffer.
    std::vector<std::uint8_t> out(std::min(cap, std::max<std::size_t>(4096, stream.size() * 4)));
    std::size_t produced = 0;
    std::size_t consumed = 0;

    const auto overBound = [maxSize] {
        return Error("zlib: inflated size over the bound of " + std::to_string(maxSize) + " bytes");
    };
    for (;;) {
        // Doubling stops at `cap`, and comparing with cap / 2 avoids overflow. A 100-byte stream
        // with maxSize 10000 has cap 10001 and uses buffers of 4096, 8192 and then 10001 bytes.
        if (produced == out.size()) {
            if (out.size() >= cap) throw overBound();
            out.resize(out.size() > cap / 2 ? cap : out.size() * 2);
        }
        // The pointers are set anew each round because a resize may have moved the buffer. zlib
        // only reads the input, so casting away const is harmless.
        zs.next_in = const_cast<Bytef*>(stream.data() + consumed);
        zs.avail_in = piece(stream.size() - consumed);
        zs.next_out = out.data() + produced;
        zs.avail_out = piece(out.size() - produced);
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;

        const int rc = ::inflate(&zs, Z_NO_FLUSH);
        consumed += inBefore - zs.avail_in;
        produced += outBefore - zs.avail_out;

        // The stream may end exactly as it fills the byte past the bound.
        if (produced > maxSize) throw overBound();
        if (rc == Z_STREAM_END) break;
        switch (rc) {
            case Z_OK:
            // Z_BUF_ERROR only means that no progress was possible this round. Either the output
            // is full and grows on the next round, or the input has run out and the check below
            // throws.
            case Z_BUF_ERROR:
                break;
            case Z_NEED_DICT:
                throw Error("zlib: stream needs a preset dictionary");
            case Z_DATA_ERROR:
                throw Error("zlib: corrupt stream: " + reason(zs, rc));
            case Z_MEM_ERROR:
                throw Error("zlib: out of memory while inflating");
            default:
                throw Error("zlib: inflate failed: " + reason(zs, rc));
        }
        // Output room left and every input byte taken: the stream stops before its end.
        if (zs.avail_out != 0 && consumed == stream.size()) {
            throw Error("zlib: truncated stream (" + std::to_string(stream.size()) + " bytes, no end)");
        }
    }
    // The loop ends at the stream's own end marker, which may come before the end of the input.
    if (consumed != stream.size()) {
        throw Error("zlib: " + std::to_string(stream.size() - consumed) +
                    " trailing bytes after the end of the stream");
    }
    out.resize(produced);
    return out;
}

// The level is checked first, so a value outside -1 to 9 gives a clear error before any zlib state
// exists.
std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data, int level) {
    if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION) {
        throw Error("zlib: bad compression level " + std::to_string(level));
    }
    Deflater def(level);
    z_stream& zs = def.zs;
    std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())));
    std::size_t consumed = 0;
    std::size_t produced = 0;
    for (;;) {
        // deflateBound normally gives enough room for one pass; the added 64 lets even an empty
        // buffer grow.
        if (produced == out.size()) out.resize(out.size() * 2 + 64);
        zs.next_in = const_cast<Bytef*>(data.data() + consumed);
        zs.avail_in = piece(data.size() - consumed);
        zs.next_out = out.data() + produced;
        zs.avail_out = piece(out.size() - produced);
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;
        // Z_FINISH is used once all remaining input fits in one piece. What remains only shrinks,
        // so later rounds keep using it, as zlib requires. Empty data finishes from the first call
        // and still gives a valid stream.
        const bool last = zs.avail_in == data.size() - consumed;
        const int rc = ::deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += inBefore - zs.avail_in;
        produced += outBefore - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw Error("zlib: deflate failed: " + reason(zs, rc));
    }
    out.resize(produced);
    return out;
}

}  // namespace platform::zlib
