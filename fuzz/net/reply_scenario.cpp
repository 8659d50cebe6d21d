/*
 * Turns a seed into one scripted exchange: how the host behaves, which bytes and pauses the server
 * sends at each hop, and which outcome must follow. makeScenario draws the host plan first, then a
 * body suited to that host's version and revision, then one family of replies by weight; the
 * chosen Builder method writes the steps, the variant's name and, where the outcome is certain,
 * the expectation. All helpers draw from the same Random, so adding, removing or reordering a draw
 * changes what existing seeds produce. Families that call neither exact nor failed leave the
 * expectation as the Scenario was created.
 */
#include "reply_scenario.h"

#include "net_random.h"
#include "version_body.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <zlib.h>

namespace netfuzz {

namespace {

const std::string crlf = "\r\n";
const std::string versionPath = "/lastQuellvantorVersion.txt";

// anyFraming casts a weighted index to this type, so the order must match its weights.
enum class Framing { Length, Chunked, Close };

const char* framingName(Framing framing)
{
    switch (framing) {
    case Framing::Length: return "length";
    case Framing::Chunked: return "chunked";
    case Framing::Close: return "close";
    }
    return "?";
}

// Digits are collected from the lowest up and then reversed. The test for the end comes after a
// digit is added, so 0 gives "0"; 300 gives "12c", or "0012c" with leading zeros.
std::string hex(std::size_t value, bool upper, bool zeros)
{
    static const char lower[] = "0123456789abcdef";
    static const char capital[] = "0123456789ABCDEF";
    const char* const table = upper ? capital : lower;
    std::string digits;
    for (std::size_t left = value;; left /= 16) {
        digits += table[left % 16];
        if (left < 16)
            break;
    }
    std::reverse(digits.begin(), digits.end());
    return zeros ? "00" + digits : digits;
}

// The body in chunks of up to `largest` bytes, then the last, empty chunk
// (which starts at `lastAt` when asked).
std::string chunked(Random& random, const std::string& body, int largest, std::size_t* lastAt = nullptr)
{
    // Letter case and leading zeros are drawn once, so all chunks of a body are written in the
    // same style.
    const bool upper = random.chance(30);
    const bool zeros = random.chance(15);
    std::string out;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t size = std::min(body.size() - at, static_cast<std::size_t>(random.between(1, largest)));
        out += hex(size, upper, zeros) + crlf + body.substr(at, size) + crlf;
        at += size;
    }
    // For "abcde" cut into 3 and 2 bytes without leading zeros, the chunks take 8 and 7 bytes, so
    // the last chunk starts at 15. An empty body has no other chunk and gives 0.
    if (lastAt)
        *lastAt = out.size();
    return out + (zeros ? "000" : "0") + crlf + crlf;
}

// The data of the chunks as far as they came.
std::string dechunked(const std::string& payload)
{
    std::string data;
    std::size_t at = 0;
    while (at < payload.size()) {
        // A size line cut before its line end cannot be trusted to hold all its digits, so reading
        // stops there.
        const std::size_t lineEnd = payload.find(crlf, at);
        if (lineEnd == std::string::npos)
            break;
        const std::size_t size = std::stoul(payload.substr(at, lineEnd - at), nullptr, 16);
        if (size == 0)
            break;
        // substr clips at the end of the payload, so a chunk cut in the middle gives the bytes
        // that came. `at` then lies past the end and the loop stops.
        data += payload.substr(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
    return data;
}

// One reply of the usual kind: status line, a few headers, the body framed.
struct Message {
    std::string status = "HTTP/1.1 200 OK";
    std::vector<std::string> fields;
    std::string payload; // the body as framed
    std::size_t lastChunkAt = std::string::npos; // where the chunks' end starts in the payload
    bool keepAlive = false;
    std::string lineEnd = crlf;

    // Built anew on each call, so a family may change the status, the fields or the line end until
    // it asks for the bytes. The line end applies to the head alone; chunk lines in the payload
    // are already written with CRLF.
    std::string head() const
    {
        std::string bytes = status + lineEnd;
        for (const std::string& field : fields)
            bytes += field + lineEnd;
        return bytes + lineEnd;
    }
    std::string bytes() const { return head() + payload; }
};

// The last field to any place: the order of fields must not matter.
void shuffleLast(Random& random, std::vector<std::string>& fields)
{
    // The last field changes places with a random one, possibly itself; the others stay where they
    // are.
    if (!fields.empty())
        std::swap(fields[static_cast<std::size_t>(random.below(static_cast<int>(fields.size())))], fields.back());
}

// Makes the framing fields fit the body it is given. A caller that replaces the payload afterwards
// has to adjust them itself, as the framing family does with its two helpers. Chunked framing is
// not to be combined with `http10`; plain switches to a length for that reason.
Message message(Random& random, const std::string& body, Framing framing, bool http10 = false)
{
    Message m;
    if (http10)
        m.status = "HTTP/1.0 200 OK";
    else
        m.status = random.pick(std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 200 OK", "HTTP/1.1 200 OK",
                                                        "HTTP/1.1 200 Fine", "HTTP/1.1 200 Okay then"});
    // pick returns a reference into the temporary list, which is gone after this statement, so the
    // result is copied into a string.
    const std::string type = random.pick(std::vector<std::string>{
        "Content-Type: text/plain", "Content-Type: text/plain; charset=utf-8", "Content-Type: application/octet-stream",
        "Content-Type: text/html", ""});
    if (!type.empty())
        m.fields.push_back(type);
    if (random.chance(30))
        m.fields.push_back("Date: Tue, 15 Nov 1994 08:12:31 GMT");
    if (random.chance(30))
        m.fields.push_back("Server: netfuzz");
    if (random.chance(20))
        m.fields.push_back("Cache-Control: no-cache");
    switch (framing) {
    case Framing::Length:
        m.fields.push_back("Content-Length: " + std::to_string(body.size()));
        m.payload = body;
        break;
    case Framing::Chunked:
        m.fields.push_back("Transfer-Encoding: chunked");
        // Many small chunks take Qt itself seconds: small ones only for small bodies.
        m.payload = chunked(random, body, body.size() < 65536 && random.chance(50) ? 64 : 4096, &m.lastChunkAt);
        break;
    case Framing::Close:
        m.payload = body;
        break;
    }
    // A close-delimited body, or HTTP/1.0, always ends the connection.
    m.keepAlive = framing != Framing::Close && !http10 && random.chance(50);
    // A reply with a length or chunks announces the close whenever one is coming. With close
    // framing the field is left out in 30 of 100 cases, and the client learns of the end from the
    // connection alone.
    if (!m.keepAlive && (framing != Framing::Close || random.chance(70)))
        m.fields.push_back("Connection: close");
    shuffleLast(random, m.fields);
    return m;
}

Framing anyFraming(Random& random)
{
    // A roll from 0 to 99 is spent along the weights: 50 is past the 45 for a length, and the 5
    // left over falls within the 30 for chunks.
    return static_cast<Framing>(random.weighted({45, 30, 25}));
}

// The bytes sent in one piece, in several, or dripped with pauses.
void sendAll(Random& random, Reply& reply, const std::string& bytes, int pattern, int pieceCap = 30, int pauseCap = 15)
{
    // Pattern 0 sends everything at once, 1 sends 2 to 20 pieces without pauses, and 2 sends up to
    // `pieceCap` pieces with pauses of up to `pauseCap` milliseconds. Fewer than two bytes cannot
    // be split, and an empty string still makes one send step.
    if (pattern == 0 || bytes.size() < 2) {
        reply.push_back({Step::Send, bytes, 0});
        return;
    }
    const int pieces = pattern == 1 ? random.between(2, 20) : std::min<int>(pieceCap, static_cast<int>(bytes.size()));
    std::size_t at = 0;
    for (int i = 0; i < pieces && at < bytes.size(); ++i) {
        const std::size_t left = bytes.size() - at;
        // The even share of what is left sets the range: 100 bytes in 4 pieces give a share of 25
        // and a first piece of 12 to 37 bytes. The last piece takes the rest. The minimum of 1
        // keeps the loop moving when the share is 0.
        const std::size_t fair = left / static_cast<std::size_t>(pieces - i);
        const std::size_t size = i + 1 == pieces ? left
                                                 : std::max<std::size_t>(1, std::min(left, fair / 2 + static_cast<std::size_t>(random.below(static_cast<int>(fair) + 1))));
        reply.push_back({Step::Send, bytes.substr(at, size), 0});
        at += size;
        if (pattern == 2 && at < bytes.size())
            reply.push_back({Step::Pause, {}, random.between(1, pauseCap)});
    }
    if (at < bytes.size())
        reply.push_back({Step::Send, bytes.substr(at), 0});
}

// A reply to be kept alive gets no closing step: its script just ends, with the connection left
// open.
void endReply(Reply& reply, bool keepAlive)
{
    if (!keepAlive)
        reply.push_back({Step::Finish, {}, 0});
}

// `windowBits` picks the wrapper: 15 gives the zlib format, 15 + 16 gzip, and -15 raw deflate data
// without header or checksum.
std::string zlibbed(const std::string& input, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can take, so a single call with Z_FINISH
    // completes the stream. The string is cut to the bytes really written afterwards.
    std::string output(deflateBound(&stream, static_cast<uLong>(input.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(&output[0]);
    stream.avail_out = static_cast<uInt>(output.size());
    deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

// Meant for hops from 1 up; a redirect back to hop 0 names versionPath instead.
std::string location(std::uint16_t port, int hop)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/hop/" + std::to_string(hop);
}

// The length is given even when it is 0, so on a connection kept alive the client knows where this
// reply ends and can send its next request.
std::string redirectReply(int status, const std::string& where, bool keepAlive, bool withBody = false)
{
    const std::string body = withBody ? "<a href=\"elsewhere\">moved</a>" : "";
    return "HTTP/1.1 " + std::to_string(status) + " Moved" + crlf + "Location: " + where + crlf
        + "Content-Length: " + std::to_string(body.size()) + crlf + (keepAlive ? "" : "Connection: close" + crlf)
        + crlf + body;
}

// One Builder serves one scenario. It refers to objects that makeScenario owns and must not
// outlive them; the body is a copy.
struct Builder {
    Random& random;
    const Ports& ports;
    const Texts& texts;
    Scenario& s;
    std::string body;

    // Uses the same effective version and revision that makeBody was given, so the body and the
    // expected text are about the same host.
    std::string expected(const std::string& bytes) const
    {
        return expectedOutcome(texts, bytes, s.host.effectiveVersion(), s.host.revision);
    }
    // Resets the expectation to Exact, so a family that also accepts a failure has to set
    // ExactOrFailed after this call, not before it.
    void exact(const std::string& bytes)
    {
        s.expect = Expect::Exact;
        s.expected = expected(bytes);
    }
    void failed()
    {
        s.expect = Expect::Failed;
        s.expected = texts.failed();
    }
    Reply& hop(int n) { return s.replies[n]; }
    std::uint16_t anyPort() { return random.pick(std::vector<std::uint16_t>{ports.main, ports.other, ports.third}); }

    // A well-formed reply carrying `content`, sent whole, in pieces or dripped.
    void plain(Reply& reply, const std::string& content, int pattern)
    {
        const bool http10 = random.chance(10);
        Framing framing = anyFraming(random);
        // HTTP/1.0 has no chunked coding, so such a reply gets a length instead.
        if (http10 && framing == Framing::Chunked)
            framing = Framing::Length;
        const Message m = message(random, content, framing, http10);
        sendAll(random, reply, m.bytes(), pattern);
        endReply(reply, m.keepAlive);
        // Appends to the variant, so callers put their own part there first.
        s.variant += std::string(framingName(framing)) + (http10 ? ",1.0" : "") + (m.keepAlive ? ",keep-alive" : "");
    }

    // However the bytes are split or delayed, the outcome must be the one the body alone gives.
    void clean()
    {
        const int pattern = random.weighted({50, 42, 8});
        s.variant = std::string(pattern == 0 ? "whole," : pattern == 1 ? "pieces," : "dripped,");
        plain(hop(0), body, pattern);
        exact(body);
    }

    void headers()
    {
        Framing framing = anyFraming(random);
        Message m = message(random, body, framing);
        const int variant = random.below(11);
        const std::string names[] = {"duplicates", "name case", "spacing", "many", "large value", "folded",
                                     "huge", "control bytes", "two lengths", "no colon", "bare LF"};
        s.variant = names[variant] + std::string(",") + framingName(framing);
        // The first five variants stay within what HTTP allows, so the body must be read as usual.
        // For the later ones no outcome is set here.
        bool wellFormed = variant <= 4;
        switch (variant) {
        case 0:
            for (int i = random.between(2, 40); i > 0; --i)
                m.fields.push_back(random.pick(std::vector<std::string>{"Set-Cookie: id=" + std::to_string(i),
                                                                        "X-Dup: same", "Content-Type: text/plain",
                                                                        "Cache-Control: no-store"}));
            break;
        case 1:
            for (std::string& field : m.fields) {
                // Only the name changes case, letter by letter; the value stays. message writes a
                // colon into each field, so the search succeeds.
                const std::size_t colon = field.find(':');
                for (std::size_t i = 0; i < colon; ++i)
                    field[i] = static_cast<char>(random.chance(50) ? std::toupper(static_cast<unsigned char>(field[i]))
                                                                   : std::tolower(static_cast<unsigned char>(field[i])));
            }
            break;
        case 2:
            for (std::string& field : m.fields) {
                const std::size_t colon = field.find(':');
                // Skips the colon and the one space that message writes, then puts other white
                // space on both sides of the value: "Content-Length: 5" may become
                // "Content-Length:\t5 ".
                field = field.substr(0, colon) + random.pick(std::vector<std::string>{":", ":   ", ":\t"})
                    + field.substr(colon + 2) + random.pick(std::vector<std::string>{"", " ", "\t", "  "});
            }
            break;
        case 3:
            for (int i = random.between(50, 300); i > 0; --i)
                m.fields.push_back("X-Header-" + std::to_string(i) + ": " + std::to_string(random.next()));
            break;
        case 4: m.fields.push_back("X-Large: " + std::string(static_cast<std::size_t>(random.between(4000, 16000)), 'v')); break;
        // The folded lines are kept as one field, so shuffling cannot tear them apart.
        case 5: m.fields.push_back("X-Folded: first" + crlf + " second" + crlf + "\tthird"); break;
        case 6:
            s.slow = true;
            if (random.chance(50))
                m.fields.push_back("X-Huge: " + std::string(static_cast<std::size_t>(random.between(16000, 100000)), 'h'));
            else
                for (int i = random.between(300, 1500); i > 0; --i)
                    m.fields.push_back("Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i));
            break;
        case 7: {
            std::string value = random.bytes(random.between(1, 40));
            // A carriage return or line feed would end the field early and turn the rest into
            // another one, so both are taken out. The sequences appended to the value are U+009B
            // and U+202E, which the oracle forbids in shown text.
            value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }),
                        value.end());
            m.fields.push_back("X-Bytes: " + value + "\xC2\x9B\xE2\x80\xAE");
            if (random.chance(30))
                m.fields.push_back(std::string("X-\x01Name: x"));
            break;
        }
        case 8:
            // With length framing this is a second length, equal to the first when the draw is 0;
            // with the other framings it is the only one. Up to 20 announced bytes may never come,
            // so the connection is closed to end the wait.
            m.fields.push_back("Content-Length: " + std::to_string(body.size() + static_cast<std::size_t>(random.between(0, 20))));
            m.keepAlive = false;
            break;
        case 9:
            m.fields.push_back(random.pick(std::vector<std::string>{"no colon here", ": empty name", "Content-Length : 5",
                                                                    " X-Leading-Space: 1"}));
            break;
        // Changes the head alone: a chunked payload keeps its CRLF line ends, so such a reply
        // mixes both kinds.
        case 10: m.lineEnd = "\n"; break;
        }
        shuffleLast(random, m.fields);
        sendAll(random, hop(0), m.bytes(), random.below(2));
        endReply(hop(0), m.keepAlive);
        if (wellFormed)
            exact(body);
    }

    void framing()
    {
        // A held reply costs the whole deadline: fewer of those.
        const int variant = random.weighted({10, 10, 10, 3, 10, 10, 10, 10, 10, 10, 10, 10});
        const std::string names[] = {"length and chunked", "length short", "length long, closed", "length long, held",
                                     "length not a number", "chunk sizes odd but valid", "chunk extensions",
                                     "chunk size not a number", "chunk size too large, closed",
                                     "chunk size too small", "no last chunk, closed", "tiny chunks"};
        s.variant = names[variant];
        // Starts from length framing in each variant, so the helpers below have a length field to
        // rewrite or remove.
        Message m = message(random, body, Framing::Length);
        auto setLength = [&](const std::string& value) {
            for (std::string& field : m.fields) {
                if (field.rfind("Content-Length:", 0) == 0)
                    field = "Content-Length: " + value;
            }
        };
        // Takes the length out before it announces chunks. The variant with both fields adds the
        // chunked field by hand for that reason.
        auto useChunks = [&](const std::string& chunks) {
            m.fields.erase(std::remove_if(m.fields.begin(), m.fields.end(),
                                          [](const std::string& f) { return f.rfind("Content-Length:", 0) == 0; }),
                           m.fields.end());
            m.fields.push_back("Transfer-Encoding: chunked");
            m.payload = chunks;
        };
        bool hold = false;
        switch (variant) {
        case 0:
            s.slow = true;
            m.fields.push_back("Transfer-Encoding: chunked");
            m.payload = chunked(random, body, 512);
            // The length stays that of the bare body or, half the time, becomes that of the framed
            // bytes, so it disagrees with the payload in one case and agrees in the other.
            if (random.chance(50))
                setLength(std::to_string(m.payload.size()));
            break;
        // The subtraction is capped at the body's own size: for a body of 10 bytes and a draw of
        // 30 the length becomes 0 instead of wrapping around to a huge number.
        case 1: setLength(std::to_string(body.size() - std::min<std::size_t>(body.size(), static_cast<std::size_t>(random.between(1, 50))))); break;
        // The close comes 1 to 5000 bytes before the announced end, so the reply is incomplete and
        // has to fail. The next variant announces the same but holds the connection, which leaves
        // the end to the client's deadline.
        case 2: setLength(std::to_string(body.size() + static_cast<std::size_t>(random.between(1, 5000)))); failed(); break;
        case 3:
            setLength(std::to_string(body.size() + static_cast<std::size_t>(random.between(1, 5000))));
            hold = true;
            failed();
            break;
        case 4:
            setLength(random.pick(std::vector<std::string>{"abc", "-1", "1e3", "+5", "0x10", "", "99999999999999999999",
                                                           "5, 5", "5 5", std::to_string(body.size()) + "x"}));
            break;
        case 5: {
            std::string chunks;
            for (std::size_t at = 0; at < body.size();) {
                const std::size_t size = std::min(body.size() - at, static_cast<std::size_t>(random.between(1, 300)));
                // Capital digits with leading zeros: a chunk of 300 bytes is announced as "0012C",
                // which means the same as "12c".
                chunks += hex(size, true, true) + crlf + body.substr(at, size) + crlf;
                at += size;
            }
            useChunks(chunks + "0000" + crlf + crlf);
            exact(body);
            break;
        }
        case 6: {
            std::string chunks;
            for (std::size_t at = 0; at < body.size();) {
                const std::size_t size = std::min(body.size() - at, static_cast<std::size_t>(random.between(1, 300)));
                chunks += hex(size, false, false) + ";name=value" + crlf + body.substr(at, size) + crlf;
                at += size;
            }
            // Half the time a trailer field stands between the last chunk and the empty line that
            // ends the reply.
            useChunks(chunks + "0;last" + crlf + (random.chance(50) ? "X-Trailer: 1" + crlf : "") + crlf);
            break;
        }
        case 7:
            useChunks(random.pick(std::vector<std::string>{"zz", "-1", "ffffffffffffffff", "1 0", "+10", "0x10", " 5"})
                      + crlf + body + crlf + "0" + crlf + crlf);
            break;
        case 8:
            useChunks(hex(body.size() + static_cast<std::size_t>(random.between(1, 3000)), false, false) + crlf + body);
            // Qt may take the close for the end of the chunk.
            exact(body);
            s.expect = Expect::ExactOrFailed;
            break;
        case 9:
            // For a body of 100 bytes the size line reads "32", that is 50, so more body stands
            // where the chunk's line end should be. The minimum of 1 keeps an empty body from
            // being announced as 0, which would mark the last chunk.
            useChunks(hex(std::max<std::size_t>(1, body.size() / 2), false, false) + crlf + body + crlf + "0" + crlf + crlf);
            break;
        case 10: {
            // Every chunk but the last, empty one.
            std::size_t lastAt = 0;
            const std::string chunks = chunked(random, body, 400, &lastAt);
            // An empty body has no chunk before the last one, so nothing would be left to send. A
            // chunk announced as 5 bytes that brings only "ab" takes its place, and the
            // expectation follows it.
            useChunks(body.empty() ? "5" + crlf + "ab" : chunks.substr(0, lastAt));
            // Qt may take the close for the end of the chunks.
            exact(body.empty() ? "ab" : body);
            s.expect = Expect::ExactOrFailed;
            break;
        }
        case 11: {
            // Each byte becomes a chunk of its own, about six bytes on the wire, so the body is
            // cut to at most 4000 bytes. The outcome is worked out from the shortened body, whose
            // lists may end early.
            const std::string small = body.substr(0, static_cast<std::size_t>(random.between(0, 4000)));
            useChunks(chunked(random, small, 1));
            if (small.size() > 1000)
                s.slow = true;
            exact(small);
            break;
        }
        }
        m.keepAlive = false;
        sendAll(random, hop(0), m.bytes(), random.below(2));
        // Closes or holds whatever message chose, because many of these replies have no end that a
        // client could find by itself.
        hop(0).push_back({hold ? Step::Hold : Step::Finish, {}, 0});
    }

    void encoding()
    {
        const int variant = random.below(8);
        const std::string names[] = {"gzip", "deflate", "raw deflate", "gzip of zeros", "named gzip, sent plain",
                                     "unknown coding", "two codings", "identity"};
        s.variant = names[variant];
        std::string sent = body;
        std::string coding;
        switch (variant) {
        case 0: sent = zlibbed(body, 15 + 16); coding = "gzip"; break;
        case 1: sent = zlibbed(body, 15); coding = "deflate"; break;
        case 2: sent = zlibbed(body, -15); coding = "deflate"; break;
        // 1 to 8 MiB of zeros shrink to a few kilobytes, so the bytes sent stay far below
        // maxBodySize although the unpacked data would reach or pass it.
        case 3: sent = zlibbed(std::string(static_cast<std::size_t>(random.between(1, 8)) << 20, '\0'), 15 + 16); coding = "gzip"; break;
        case 4: coding = "gzip"; break;
        case 5: coding = random.pick(std::vector<std::string>{"br", "x-garbage", "compress", "zstd"}); break;
        case 6: sent = zlibbed(body, 15 + 16); coding = "gzip, deflate"; break;
        case 7: coding = "identity"; break;
        }
        const Framing framing = anyFraming(random);
        Message m = message(random, sent, framing);
        // Added after message, so the framing fields describe the encoded bytes. The coding named
        // need not be true: some variants send the body plain under this label.
        m.fields.push_back("Content-Encoding: " + coding);
        s.variant += std::string(",") + framingName(framing);
        sendAll(random, hop(0), m.bytes(), random.below(2));
        endReply(hop(0), m.keepAlive);
        // Asked for as sent: the bytes as they came are the version file.
        exact(sent);
    }

    void redirect()
    {
        const int variant = random.weighted({40, 12, 10, 14, 12, 6, 6});
        const int statuses[] = {301, 302, 303, 307, 308};
        auto anyStatus = [&] { return statuses[random.below(5)]; };
        switch (variant) {
        case 0: {
            // Each hop points to the next one and the body waits behind the last: two hops lead
            // from 0 to 1 to 2, and hop 2 answers with the version file.
            const int hops = random.between(1, 4);
            s.variant = std::to_string(hops) + " hops";
            for (int i = 0; i < hops; ++i) {
                const bool relative = random.chance(25);
                const std::uint16_t port = anyPort();
                const std::string where = relative ? "/hop/" + std::to_string(i + 1) : location(port, i + 1);
                // Drawn for each hop apart, so a chain may mix connections that stay open with
                // ones that close.
                const bool keepAlive = random.chance(50);
                hop(i).push_back({Step::Send, redirectReply(anyStatus(), where, keepAlive, random.chance(30)), 0});
                endReply(hop(i), keepAlive);
                s.variant += relative ? ",relative" : port == ports.main ? ",same port" : ",other port";
            }
            s.variant += ",";
            plain(hop(hops), body, random.below(2));
            exact(body);
            break;
        }
        case 1: {
            const int hops = random.between(1, 3);
            s.variant = "loop of " + std::to_string(hops);
            for (int i = 0; i < hops; ++i) {
                // The last hop points back to a random one in the chain, itself included: of three
                // hops, 0 leads to 1, 1 to 2, and 2 to any of the three. No hop holds a body, so
                // the check can end only when the client gives up.
                const int next = i + 1 < hops ? i + 1 : random.below(hops);
                const std::string where = next == 0 ? "http://127.0.0.1:" + std::to_string(ports.main) + versionPath
                                                    : location(anyPort(), next);
                const bool keepAlive = random.chance(50);
                hop(i).push_back({Step::Send, redirectReply(anyStatus(), where, keepAlive), 0});
                endReply(hop(i), keepAlive);
            }
            failed();
            break;
        }
        case 2:
            s.variant = "to a closed port";
            hop(0).push_back({Step::Send, redirectReply(anyStatus(), location(ports.closed, 1), false), 0});
            hop(0).push_back({Step::Finish, {}, 0});
            // A proper reply waits at hop 1 although the redirect names a port meant to be closed.
            // Should a client reach it all the same, a readable body gives an outcome other than
            // the expected failure.
            plain(hop(1), body, 0);
            failed();
            break;
        case 3: {
            // Schemes the client must not follow from a plain HTTP address. The data address
            // carries a version line in itself, so it would give an answer without any connection.
            // The names used for the variant below stand in the same order.
            const std::vector<std::string> targets = {
                "https://127.0.0.1:" + std::to_string(anyPort()) + "/hop/1",
                "ftp://127.0.0.1:" + std::to_string(ports.closed) + "/lastQuellvantorVersion.txt",
                "file:///etc/hostname",
                "data:,last: 40100 rev2",
            };
            const int which = random.below(static_cast<int>(targets.size()));
            s.variant = std::string("to ") + std::vector<std::string>{"https", "ftp", "file", "data"}[static_cast<std::size_t>(which)];
            hop(0).push_back({Step::Send, redirectReply(anyStatus(), targets[static_cast<std::size_t>(which)], false), 0});
            hop(0).push_back({Step::Finish, {}, 0});
            plain(hop(1), body, 0);
            failed();
            break;
        }
        case 4: {
            const std::string port = std::to_string(anyPort());
            // Some of these lead to hop 1, such as "hop/1" taken relative to the version file's
            // folder, while others name no usable address. Hop 1 has a good reply ready for the
            // former, and no single outcome is set for the group.
            const std::vector<std::string> targets = {
                "hop/1", "//127.0.0.1:" + port + "/hop/1", "http://127.0.0.1:" + port + "/hop/1#part",
                "/hop/1?x=1", "", " ", "\x01", "http://127.0.0.1:0/hop/1", "http://127.0.0.1:99999/hop/1",
                "http:/hop/1", "/hop/1 extra", "%zz",
            };
            const int which = random.below(static_cast<int>(targets.size()));
            s.variant = "odd location " + std::to_string(which);
            hop(0).push_back({Step::Send, redirectReply(anyStatus(), targets[static_cast<std::size_t>(which)], false), 0});
            hop(0).push_back({Step::Finish, {}, 0});
            plain(hop(1), body, 0);
            break;
        }
        case 5: {
            const int status = random.pick(std::vector<int>{301, 302, 307, 300, 304, 305, 306, 399});
            const bool withLocation = random.chance(50);
            s.variant = std::to_string(status) + (withLocation ? " with location" : " without location");
            std::string head = "HTTP/1.1 " + std::to_string(status) + " Odd" + crlf + "Content-Length: "
                + std::to_string(body.size()) + crlf + "Connection: close" + crlf;
            if (withLocation)
                head += "Location: " + location(anyPort(), 1) + crlf;
            // The redirect status comes with the version file as its own body, so it matters
            // whether the client follows, gives up or reads what is there. No outcome is set here.
            hop(0).push_back({Step::Send, head + crlf + body, 0});
            hop(0).push_back({Step::Finish, {}, 0});
            plain(hop(1), body, 0);
            break;
        }
        default:
            s.variant = "two locations";
            hop(0).push_back({Step::Send,
                              "HTTP/1.1 302 Found" + crlf + "Location: " + location(anyPort(), 1) + crlf
                                  + "Location: " + location(anyPort(), 2) + crlf + "Content-Length: 0" + crlf
                                  + "Connection: close" + crlf + crlf,
                              0});
            hop(0).push_back({Step::Finish, {}, 0});
            // Both targets answer with the same body, so it makes no difference to the content
            // which of the two a client follows.
            plain(hop(1), body, 0);
            plain(hop(2), body, 0);
            break;
        }
    }

    void earlyClose()
    {
        const Framing framing = anyFraming(random);
        const Message m = message(random, body, framing);
        const std::string bytes = m.bytes();
        const bool reset = random.chance(25);
        // The cut lies below the full size, so at least the last byte is missing. One reply in ten
        // is cut at 0 on purpose, before any byte is sent.
        const std::size_t cut = random.chance(10) ? 0 : static_cast<std::size_t>(random.below(static_cast<int>(bytes.size())));
        s.variant = std::string(reset ? "reset at " : "closed at ") + std::to_string(cut) + " of "
            + std::to_string(bytes.size()) + "," + framingName(framing);
        sendAll(random, hop(0), bytes.substr(0, cut), random.below(2));
        hop(0).push_back({reset ? Step::Reset : Step::Finish, {}, 0});
        // A reset can discard bytes the client has received but not yet read, so how much of the
        // reply it saw is not known and no outcome is set.
        if (reset)
            return;
        const std::size_t headSize = m.head().size();
        if (framing == Framing::Close && cut >= headSize) {
            // Until the close, a body without a length is whatever came.
            exact(body.substr(0, cut - headSize));
        } else if (framing == Framing::Chunked && cut > headSize) {
            // Qt may take the close for the end of the chunks, with the
            // data that came until then.
            exact(dechunked(m.payload.substr(0, cut - headSize)));
            s.expect = Expect::ExactOrFailed;
        } else {
            // What remains is a head that is incomplete, a chunked body that has not begun, or a
            // length that is not reached.
            failed();
        }
    }

    void interim()
    {
        const std::vector<std::string> interims = {
            "HTTP/1.1 100 Continue" + crlf + crlf,
            "HTTP/1.1 102 Processing" + crlf + crlf,
            "HTTP/1.1 103 Early Hints" + crlf + "Link: </style.css>; rel=preload" + crlf + crlf,
            "HTTP/1.1 101 Switching Protocols" + crlf + "Upgrade: h2c" + crlf + "Connection: Upgrade" + crlf + crlf,
        };
        // One to three interim heads go out in a single send. After a possible pause of up to 50
        // ms an ordinary reply follows on the same connection, so the client has to skip the
        // interim ones to find it.
        std::string before;
        s.variant = "";
        for (int i = random.between(1, 3); i > 0; --i) {
            const int which = random.below(static_cast<int>(interims.size()));
            before += interims[static_cast<std::size_t>(which)];
            s.variant += std::to_string(100 + which) + ",";
        }
        hop(0).push_back({Step::Send, before, 0});
        if (random.chance(50))
            hop(0).push_back({Step::Pause, {}, random.between(1, 50)});
        plain(hop(0), body, random.below(2));
    }

    void junkAfterBody()
    {
        // Close framing is left out, because there the junk would simply be part of the body.
        const Framing framing = random.chance(60) ? Framing::Length : Framing::Chunked;
        Message m = message(random, body, framing);
        // Two of the choices offer version 99999, shown as 9.99.99. If bytes past the end were
        // taken for the reply, the wrong version would appear in the outcome.
        const std::string junk = random.pick(std::vector<std::string>{
            random.bytes(random.between(1, 2000)), crlf + crlf + crlf,
            "HTTP/1.1 200 OK" + crlf + "Content-Length: 16" + crlf + crlf + "last: 99999 rev1",
            "last: 99999 rev9" + crlf + "change injected" + crlf});
        s.variant = framingName(framing) + std::string(",") + std::to_string(junk.size()) + " bytes";
        sendAll(random, hop(0), m.bytes() + junk, random.below(2));
        // Held connections test that the client stops at the end of the body instead of waiting
        // for the close.
        hop(0).push_back({random.chance(50) ? Step::Finish : Step::Hold, {}, 0});
        exact(body);
        s.expect = Expect::ExactOrFailed;
    }

    void drip()
    {
        // Slow enough that some replies run past the deadline; those may fail.
        const std::string small = body.substr(0, 3000);
        const Message m = message(random, small, anyFraming(random));
        const int pieces = random.between(20, 120);
        // At most 119 pauses lie between 120 pieces: up to 1785 ms with the usual limit of 15 ms,
        // and up to 4760 ms with the rarer one of 40.
        const int pause = random.between(5, random.chance(80) ? 15 : 40);
        s.variant = std::to_string(pieces) + " pieces, up to " + std::to_string(pause) + " ms apart";
        sendAll(random, hop(0), m.bytes(), 2, pieces, pause);
        endReply(hop(0), m.keepAlive);
        exact(small);
    }

    void status()
    {
        const int variant = random.weighted({40, 15, 30, 10, 5});
        std::string line;
        switch (variant) {
        case 0:
            // The error reply still carries the version file as its body, so a client that
            // overlooks the status would show an outcome instead of the failure.
            line = "HTTP/1.1 " + std::to_string(random.pick(std::vector<int>{400, 401, 403, 404, 410, 418, 500, 502, 503}))
                + " Error";
            failed();
            break;
        case 1: line = "HTTP/1.1 " + std::to_string(random.pick(std::vector<int>{201, 202, 203, 206, 226, 299})) + " Odd"; break;
        case 2:
            line = random.pick(std::vector<std::string>{
                "HTTP/1.1 2000 OK", "HTTP/1.1 abc OK", "HTTX/1.1 200 OK", "ICY 200 OK", "http/1.1 200 ok",
                "HTTP/1.1 200OK", "HTTP/2 200", "HTTP/1.1  200 OK", "HTTP/1.1 -200 OK", "HTTP/9.9 200 OK",
                "HTTP/1.1 200 " + std::string(4000, 'r'), "HTTP/1.1 200", "HTTP/1.1 200 OK\x01\xC2\x9B",
                "HTTP/1.1 0200 OK"});
            break;
        case 3: line = ""; break;
        default: line = "HTTP/1.1 " + std::to_string(random.pick(std::vector<int>{199, 100, 1, 0})) + " Early"; break;
        }
        // Cut to 40 characters, since one of the status lines has a reason of 4000.
        s.variant = line.empty() ? "no status line" : "\"" + line.substr(0, 40) + "\"";
        if (line.empty()) {
            // The body goes out bare, with neither status line nor fields, so its own first line
            // stands where the status should be.
            hop(0).push_back({Step::Send, body, 0});
        } else {
            Message m = message(random, body, random.chance(50) ? Framing::Length : Framing::Close);
            m.status = line;
            hop(0).push_back({Step::Send, m.bytes(), 0});
        }
        hop(0).push_back({Step::Finish, {}, 0});
    }

    void size()
    {
        const int variant = random.below(4);
        const std::string names[] = {"announced past the limit", "past the limit unannounced", "chunks past the limit",
                                     "at the limit"};
        s.variant = names[variant];
        Reply& reply = hop(0);
        const std::string filler = "change " + std::string(1000, 'f') + "\n";
        // Repeats a change line of 1008 bytes and cuts the result to the exact count, so the last
        // line may be incomplete. What is sent looks like a version file, just too long a one.
        auto flood = [&](std::size_t bytes) {
            std::string all;
            while (all.size() < bytes)
                all += filler;
            all.resize(bytes);
            return all;
        };
        switch (variant) {
        case 0: {
            // Half the time the length is one or two bytes past the limit, otherwise up to about
            // 100 million more. The bytes really sent are drawn apart and may fall far short, so
            // the announcement alone has to be enough for a failure.
            const std::size_t announced = maxBodySize + 1 + static_cast<std::size_t>(random.below(random.chance(50) ? 2 : 100000000));
            const std::size_t sent = std::min<std::size_t>(announced, static_cast<std::size_t>(random.between(0, 3 << 20)));
            reply.push_back({Step::Send, "HTTP/1.1 200 OK" + crlf + "Content-Length: " + std::to_string(announced) + crlf + crlf, 0});
            reply.push_back({Step::Send, body + flood(sent > body.size() ? sent - body.size() : 0), 0});
            reply.push_back({Step::Finish, {}, 0});
            break;
        }
        case 1:
            reply.push_back({Step::Send, "HTTP/1.1 200 OK" + crlf + "Connection: close" + crlf + crlf, 0});
            // The filler by itself is longer than the limit, so even an empty body ends up past
            // it. Without a length the client finds out only by counting what arrives.
            reply.push_back({Step::Send, body + flood(maxBodySize + 1 + static_cast<std::size_t>(random.below(5 << 20))), 0});
            reply.push_back({Step::Finish, {}, 0});
            break;
        case 2: {
            std::string chunks;
            const std::string all = body + flood(maxBodySize + 1 + static_cast<std::size_t>(random.below(2 << 20)));
            // Each full chunk is 65536 bytes, written as "10000", and so lies below the limit by
            // itself; only their sum exceeds it.
            for (std::size_t at = 0; at < all.size(); at += 65536) {
                const std::string piece = all.substr(at, 65536);
                chunks += hex(piece.size(), false, false) + crlf + piece + crlf;
            }
            reply.push_back({Step::Send, "HTTP/1.1 200 OK" + crlf + "Transfer-Encoding: chunked" + crlf + crlf + chunks + "0" + crlf + crlf, 0});
            reply.push_back({Step::Finish, {}, 0});
            break;
        }
        default: {
            // At the limit, and one or two bytes either side of it.
            std::string content = body;
            // Gives 1048574 to 1048578 bytes. Up to 1048576 the content is still parsed, and from
            // 1048577 on expectedOutcome gives the failed text, so the one call to exact below
            // covers both sides.
            const std::size_t target = maxBodySize + static_cast<std::size_t>(random.between(-2, 2));
            if (content.size() < target)
                content += "\npadding " + std::string(target - content.size(), 'p');
            // The nine characters before the padding come on top of the missing count, so the text
            // is cut back to the target. A body already longer than that is shortened here too.
            content.resize(target, '\n');
            plain(reply, content, 0);
            s.variant += "," + std::to_string(content.size());
            exact(content);
            // Returns before the common failed() below, which would overwrite the expectation just
            // set.
            return;
        }
        }
        failed();
    }

    void silence()
    {
        const int variant = random.below(4);
        const std::string names[] = {"no reply", "closed without a word", "reset without a word", "head only, held"};
        s.variant = names[variant];
        switch (variant) {
        case 0: hop(0).push_back({Step::Hold, {}, 0}); break;
        case 1: hop(0).push_back({Step::Finish, {}, 0}); break;
        case 2: hop(0).push_back({Step::Reset, {}, 0}); break;
        default:
            hop(0).push_back({Step::Send, "HTTP/1.1 200 OK" + crlf + "Content-Length: 100" + crlf + crlf, 0});
            hop(0).push_back({Step::Hold, {}, 0});
            break;
        }
        // None of the four delivers a complete reply. The two that hold the connection can end
        // only by the client's own deadline, the other two as soon as the connection goes.
        failed();
    }
};

// Runs before the body is made, because the body depends on the version and revision chosen here.
// Fields not drawn keep the defaults of HostPlan.
HostPlan makeHostPlan(Random& random)
{
    HostPlan plan;
    if (random.chance(8))
        plan.version = random.pick(std::vector<int>{39999, 40001, 0, 30600, -1, 40100});
    // Mostly 5, otherwise its near neighbours and the limits of int. The lowest value is written
    // as a difference because 2147483648 does not fit an int before the sign is applied.
    plan.revision = random.chance(60) ? 5 : random.pick(std::vector<int>{0, 1, 4, 6, 7, -1, 2147483647, -2147483647 - 1});
    // The weights stand in the order of StatePlace, as do the names in describe; a new place has
    // to be added to both.
    plan.state = static_cast<StatePlace>(random.weighted({40, 25, 20, 10, 5}));
    plan.phase4Twice = random.chance(10);
    plan.reloadAfter = random.chance(3);
    if (!random.chance(15))
        return plan;
    // The host misbehaves: one thing or two.
    for (int i = random.chance(25) ? 2 : 1; i > 0; --i) {
        switch (random.below(5)) {
        case 0:
            plan.ending = HostPlan::Ending::Phase5During;
            // 40 in 100 delays fall within the first 30 ms, where the check has barely begun; the
            // others spread over a second and a half.
            plan.endAfterMs = random.chance(40) ? random.between(0, 30) : random.between(0, 1500);
            break;
        case 1:
            plan.ending = HostPlan::Ending::EndAndUnloadDuring;
            plan.endAfterMs = random.chance(40) ? random.between(0, 30) : random.between(0, 1500);
            break;
        case 2: plan.repeatPhase6 = true; break;
        case 3:
            plan.busyAfterMs = random.chance(50) ? 0 : random.between(1, 300);
            // Now and then past the deadline.
            plan.busyMs = random.chance(75) ? random.between(20, 500) : random.between(500, 2600);
            break;
        default: plan.reloadAfter = true; break;
        }
    }
    return plan;
}

} // namespace

// An odd version or revision, a strange state file and a repeated phase 4 do not count: those are
// conditions the plug-in must cope with as usual.
bool HostPlan::misbehaves() const
{
    return ending != Ending::AfterOutcome || busyMs > 0 || repeatPhase6 || reloadAfter;
}

std::string HostPlan::describe() const
{
    static const char* places[] = {"no state file", "a state file of zeros", "checked long ago",
                                   "notified yesterday", "a folder in the state file's place"};
    std::string text = "version " + std::to_string(version) + " revision " + std::to_string(revision) + ", "
        + places[static_cast<int>(state)];
    if (phase4Twice)
        text += ", phase 4 twice";
    if (ending == Ending::Phase5During)
        text += ", phase 5 " + std::to_string(endAfterMs) + " ms after phase 6";
    if (ending == Ending::EndAndUnloadDuring)
        text += ", simEnd and unload " + std::to_string(endAfterMs) + " ms after phase 6";
    if (busyMs > 0)
        text += ", main thread busy for " + std::to_string(busyMs) + " ms from " + std::to_string(busyAfterMs)
            + " ms after phase 6";
    if (repeatPhase6)
        text += ", phase 6 repeated";
    if (reloadAfter)
        text += ", reloaded after the check";
    return text;
}

Scenario makeScenario(std::uint64_t seed, const Ports& ports, const Texts& texts)
{
    // The draws run in a fixed order: host, body, family, then whatever the family needs. The same
    // seed with the same ports and texts therefore gives the same scenario.
    Random random(seed);
    Scenario s;
    s.seed = seed;
    s.host = makeHostPlan(random);
    const Body body = makeBody(random, s.host.effectiveVersion(), s.host.revision);
    s.bodyKind = body.kind;
    Builder b{random, ports, texts, s, body.bytes};
    const std::vector<std::pair<const char*, void (Builder::*)()>> families = {
        {"clean", &Builder::clean},         {"headers", &Builder::headers},     {"framing", &Builder::framing},
        {"encoding", &Builder::encoding},   {"redirect", &Builder::redirect},   {"early close", &Builder::earlyClose},
        {"interim", &Builder::interim},     {"junk after body", &Builder::junkAfterBody}, {"drip", &Builder::drip},
        {"status", &Builder::status},       {"size", &Builder::size},           {"silence", &Builder::silence},
    };
    // The weights stand in the order of the families above and add up to 104. A roll of 45 passes
    // 28 for clean and 10 for headers, and the remaining 7 falls within the 12 for framing. A new
    // family needs an entry in both lists.
    const int family = random.weighted({28, 10, 12, 8, 10, 10, 5, 5, 3, 6, 5, 2});
    s.family = families[static_cast<std::size_t>(family)].first;
    (b.*families[static_cast<std::size_t>(family)].second)();
    return s;
}

} // namespace netfuzz
