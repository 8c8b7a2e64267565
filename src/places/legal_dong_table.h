#pragma once

// The legal-dong code table (법정동코드): 10-digit codes and their full names, as the
// Ministry of the Interior and Safety publishes them. Kept as the file's UTF-8 bytes
// with a sorted index; a name is decoded only when it is asked for.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace navrik {

class LegalDongTable {
public:
    LegalDongTable() = default;

    // The table's text: one header line, then "code<TAB>name<TAB>status" lines
    // (status "존재" in force, "폐지" abolished). Lines that are not such a row are
    // passed over. Where a code comes twice, the row in force wins.
    static LegalDongTable from_tsv(QByteArray utf8);
    // The same read from a file; throws navrik::Error when it cannot be read.
    static LegalDongTable from_file(const QString& path);

    std::size_t size() const { return rows_.size(); }
    // The full name of a 10-digit code, or nothing when the table lacks it.
    std::optional<QString> name(std::uint64_t code) const;

private:
    struct Row {
        std::uint64_t code;
        std::uint32_t name_begin;
        std::uint32_t name_size;
    };
    QByteArray text_;
    std::vector<Row> rows_;  // by code
};

}  // namespace navrik
