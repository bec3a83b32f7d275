// The preview of a table's signs on a data file's first rows.
#include "Preview.h"

#include <cstdlib>
#include <string_view>

#include "ChannelMarks.h"
#include "DataFile.h"
#include "Document.h"
#include "InputSource.h"

namespace quillon {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A decimal number as a measurement system writes one: a sign, digits with a point, an
// exponent. Nothing else counts (no "inf", "nan" or hexadecimal), so that what is not a
// number is shown as it stands.
std::optional<double> Number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

// The text of a number with its sign inverted; zero and what is not a number stay as they are.
std::string Negated(std::string_view text) {
    const std::optional<double> value = Number(text);
    if (!value || *value == 0) return std::string(text);
    if (text[0] == '-') return std::string(text.substr(1));
    if (text[0] == '+') return "-" + std::string(text.substr(1));
    return "-" + std::string(text);
}

// One channel's values as the rows go by.
struct Range {
    double minValue = 0, maxValue = 0;

    void Add(ChannelPreview& channel, std::string_view field) {
        const std::string_view text = Trimmed(field);
        const std::optional<double> value = Number(text);
        if (!channel.first) channel.first = std::string(value ? text : field);
        if (!value) {
            ++channel.nonNumeric;
            return;
        }
        if (!channel.min || *value < minValue) channel.min = std::string(text), minValue = *value;
        if (!channel.max || *value > maxValue) channel.max = std::string(text), maxValue = *value;
    }
};

std::optional<std::string> NegatedIf(bool convert, const std::optional<std::string>& value) {
    if (!value || !convert) return value;
    return Negated(*value);
}

}  // namespace

Preview Document::PreviewOn(const Input& dataFile, long maxRows) const {
    Preview preview;
    const int n = ChannelCount();
    preview.channels.resize(static_cast<std::size_t>(n));
    for (int row = 1; row <= n; ++row) {
        ChannelPreview& channel = preview.channels[static_cast<std::size_t>(row - 1)];
        channel.number = row;
        channel.convert = IsConverted(row);
        channel.name = Cell(kName, row);
        channel.unit = Cell(kUnit, row);
    }

    // The header as a new table reads it (the same checks), then the rows after it.
    DataReader reader(SourceOf(dataFile));
    preview.dataChannels = reader.Header().channelCount;
    preview.fit = FitWith(reader.Header());
    std::vector<Range> columns(static_cast<std::size_t>(n));
    std::vector<std::string> fields(static_cast<std::size_t>(n));
    while (preview.rowsRead < maxRows) {
        if (reader.BytesTaken() >= kMaxPreviewBytes && (reader.Stream() || reader.BytesTaken() < reader.Size())) {
            preview.byteLimitReached = true;
            break;
        }
        if (!reader.NextRow(fields)) break;
        for (std::size_t c = 0; c < columns.size(); ++c) columns[c].Add(preview.channels[c], fields[c]);
        ++preview.rowsRead;
    }

    for (ChannelPreview& channel : preview.channels) {
        channel.firstAfter = NegatedIf(channel.convert, channel.first);
        // Inverting the sign turns the maximum into the minimum.
        channel.minAfter = channel.convert ? NegatedIf(true, channel.max) : channel.min;
        channel.maxAfter = channel.convert ? NegatedIf(true, channel.min) : channel.max;
    }
    return preview;
}

}  // namespace quillon
