#pragma once
// What the fuzzers drive: each takes any bytes and must never crash, hang,
// leak or break an invariant (an invariant broken aborts the run).

#include <string_view>

namespace vigilon::fuzz {

// The text and number field readers, in memory and through a file channel
// with small reads; both must give the same fields.
void FieldReaders(std::string_view input);
// The specification file reader.
void SpecificationFile(std::string_view input);
// The data file reader with header decoding; the first byte picks the
// study's behaviour count.
void DataFile(std::string_view input);
// A whole job 3 run: the first byte holds the options, the next two the
// length of the specification file, the rest is the data file.
void WholeJob3(std::string_view input);

// Typing: any bytes as keys into line entry and the menu; answers stay
// within 255 characters and row 25 is never written.
void Typing(std::string_view input);

// The number formats: every 8 bytes are bit patterns of a double, of two
// singles and of a single within the fixed formats' range; the fast formats
// must give the texts of the exact decimal expansion.
void NumberFormats(std::string_view input);

// Drawing: a session plot (PDF page, SVG and PNG) of the first sessions of
// a data file read with a specification file, and the PDF pages of a
// report file. The first two bytes hold the specification file's length,
// the next two the data file's; the rest is the report file.
void Render(std::string_view input);

}  // namespace vigilon::fuzz
