#include "lotlist/lot_workbook.h"

#include "cadastral/gdal_owners.h"
#include "common/error.h"
#include "common/whitespace.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace navrik {

namespace {

struct Format {
    const char* suffix;
    const char* driver;
    const char* headers_option;  // the driver's switch for its own header guess
};
constexpr Format FORMATS[] = {
    {"xlsx", "XLSX", "OGR_XLSX_HEADERS"},
    {"xls", "XLS", "OGR_XLS_HEADERS"},
    {"ods", "ODS", "OGR_ODS_HEADERS"},
};

const Format* format_of(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Format& format : FORMATS)
        if (suffix == QLatin1String(format.suffix))
            return &format;
    return nullptr;
}

// A configuration option set on this thread while a workbook is read, as it was after.
class ThreadOption {
public:
    ThreadOption(const char* key, const char* value) : key_(key)
    {
        if (const char* old = CPLGetThreadLocalConfigOption(key, nullptr))
            old_ = std::string(old);
        CPLSetThreadLocalConfigOption(key, value);
    }
    ~ThreadOption() { CPLSetThreadLocalConfigOption(key_, old_ ? old_->c_str() : nullptr); }
    ThreadOption(const ThreadOption&) = delete;
    ThreadOption& operator=(const ThreadOption&) = delete;

private:
    const char* key_;
    std::optional<std::string> old_;
};

struct XmlFree {
    void operator()(CPLXMLNode* node) const noexcept { CPLDestroyXMLNode(node); }
};
using XmlPtr = std::unique_ptr<CPLXMLNode, XmlFree>;

// A member of the workbook's own ZIP archive as parsed XML; nothing when absent, or
// when `wanted` is given and finds nothing in its text.
XmlPtr zip_member_xml(const QString& path, const char* member, bool (*wanted)(const char* text) = nullptr)
{
    // What this reading meets is not the driver's: only the driver's errors tell a
    // damaged workbook.
    const CPLErrorStateBackuper driver_errors;
    const std::string name = "/vsizip/{" + path.toStdString() + "}/" + member;
    GByte* bytes = nullptr;
    vsi_l_offset size = 0;
    if (!VSIIngestFile(nullptr, name.c_str(), &bytes, &size, -1))
        return nullptr;
    const char* text = reinterpret_cast<const char*>(bytes);
    XmlPtr xml(wanted && !wanted(text) ? nullptr : CPLParseXMLString(text));
    VSIFree(bytes);
    return xml;
}

// Whether a sheet's XML holds a value of 19 digits in plain form (<v>4182…</v>): only
// then is the sheet parsed, which would cost as much again as the driver's reading.
bool has_plain_long_value(const char* text)
{
    for (const char* at = std::strstr(text, "<v>"); at; at = std::strstr(at + 3, "<v>")) {
        const char* digit = at + 3;
        if (*digit == '-')
            ++digit;
        const char* end = digit;
        while (*end >= '0' && *end <= '9')
            ++end;
        if (end - digit == 19)
            return true;
    }
    return false;
}

// What the drivers do not tell of a workbook's sheets, read from the workbook's own
// description of them.
struct SheetNotes {
    std::set<std::string> hidden;
    // A part the workbook names that is not in it. Without its shared strings the
    // driver gives every text cell as the number of its string: lot numbers 0, 1, 2.
    std::string missing_part;
    // Per sheet, the values of number cells of 19 digits as an .ods stores them: a
    // writer may keep such a number as plain digits, which the driver then gives as
    // the text of a PNU typed as text.
    std::map<std::string, std::set<std::string>> long_numbers;
};

bool is_element(const CPLXMLNode* node, const char* name)
{
    return node->eType == CXT_Element && std::string(node->pszValue) == name;
}

bool has_pnu_digits(const std::string& value)
{
    const double number = std::fabs(CPLAtof(value.c_str()));
    return number >= 1e18 && number < 1e19;
}

// The same in an .xlsx sheet: a cell without a type (or "n") is a number, its <v> as stored.
void collect_long_xlsx_numbers(const CPLXMLNode* node, std::set<std::string>& out)
{
    for (const CPLXMLNode* child = node->psChild; child; child = child->psNext) {
        if (child->eType != CXT_Element)
            continue;
        if (is_element(child, "c")) {
            const std::string type = CPLGetXMLValue(child, "t", "n");
            const std::string value = CPLGetXMLValue(child, "v", "");
            if (type == "n" && has_pnu_digits(value))
                out.insert(value);
            continue;
        }
        collect_long_xlsx_numbers(child, out);
    }
}

void collect_long_numbers(const CPLXMLNode* node, std::set<std::string>& out)
{
    for (const CPLXMLNode* child = node->psChild; child; child = child->psNext) {
        if (child->eType != CXT_Element)
            continue;
        if (is_element(child, "table:table-cell") || is_element(child, "table:covered-table-cell")) {
            const std::string type = CPLGetXMLValue(child, "office:value-type", "");
            if (type == "float" || type == "currency" || type == "percentage") {
                const std::string value = CPLGetXMLValue(child, "office:value", "");
                if (has_pnu_digits(value))
                    out.insert(value);
            }
            continue;
        }
        collect_long_numbers(child, out);
    }
}

SheetNotes sheet_notes(const QString& path, const Format& format)
{
    SheetNotes notes;
    if (format.driver == std::string("XLSX")) {
        // xl/workbook.xml: <sheets><sheet name="…" state="hidden|veryHidden"/></sheets>
        const XmlPtr xml = zip_member_xml(path, "xl/workbook.xml");
        const CPLXMLNode* sheets = xml ? CPLGetXMLNode(xml.get(), "=workbook.sheets") : nullptr;
        // xl/_rels/workbook.xml.rels: which part holds the sheet of each relationship id.
        std::map<std::string, std::string> parts;
        const XmlPtr rels = zip_member_xml(path, "xl/_rels/workbook.xml.rels");
        const CPLXMLNode* list = rels ? CPLGetXMLNode(rels.get(), "=Relationships") : nullptr;
        for (const CPLXMLNode* r = list ? list->psChild : nullptr; r; r = r->psNext) {
            if (!is_element(r, "Relationship"))
                continue;
            const std::string target = CPLGetXMLValue(r, "Target", "");
            parts[CPLGetXMLValue(r, "Id", "")] = target;
            const std::string type = CPLGetXMLValue(r, "Type", "");
            if (type.size() >= 14 && type.compare(type.size() - 14, 14, "/sharedStrings") == 0 && !target.empty()) {
                const std::string member = target.front() == '/' ? target.substr(1) : "xl/" + target;
                VSIStatBufL stat;
                if (VSIStatL(("/vsizip/{" + path.toStdString() + "}/" + member).c_str(), &stat) != 0)
                    notes.missing_part = member;
            }
        }
        for (const CPLXMLNode* s = sheets ? sheets->psChild : nullptr; s; s = s->psNext) {
            if (!is_element(s, "sheet"))
                continue;
            const std::string name = CPLGetXMLValue(s, "name", "");
            const std::string state = CPLGetXMLValue(s, "state", "visible");
            if (state != "visible") {
                notes.hidden.insert(name);
                continue;
            }
            const auto part = parts.find(CPLGetXMLValue(s, "r:id", ""));
            if (part == parts.end() || part->second.empty())
                continue;
            // A target is relative to xl/, or absolute from the archive's root.
            const std::string member =
                part->second.front() == '/' ? part->second.substr(1) : "xl/" + part->second;
            // Exponents (Excel's 4.1820250221004502E+18) the drivers give as they are.
            const XmlPtr sheet = zip_member_xml(path, member.c_str(), has_plain_long_value);
            if (const CPLXMLNode* data = sheet ? CPLGetXMLNode(sheet.get(), "=worksheet.sheetData") : nullptr)
                collect_long_xlsx_numbers(data, notes.long_numbers[name]);
        }
    } else if (format.driver == std::string("ODS")) {
        // content.xml: a table whose style's table properties say table:display="false".
        const XmlPtr xml = zip_member_xml(path, "content.xml");
        const CPLXMLNode* root = xml ? CPLGetXMLNode(xml.get(), "=office:document-content") : nullptr;
        std::set<std::string> hiding_styles;
        const CPLXMLNode* styles = root ? CPLGetXMLNode(root, "office:automatic-styles") : nullptr;
        for (const CPLXMLNode* s = styles ? styles->psChild : nullptr; s; s = s->psNext) {
            if (is_element(s, "style:style") && std::string(CPLGetXMLValue(s, "style:family", "")) == "table" &&
                std::string(CPLGetXMLValue(s, "style:table-properties.table:display", "true")) == "false")
                hiding_styles.insert(CPLGetXMLValue(s, "style:name", ""));
        }
        const CPLXMLNode* book = root ? CPLGetXMLNode(root, "office:body.office:spreadsheet") : nullptr;
        for (const CPLXMLNode* t = book ? book->psChild : nullptr; t; t = t->psNext) {
            if (!is_element(t, "table:table"))
                continue;
            const std::string name = CPLGetXMLValue(t, "table:name", "");
            if (hiding_styles.count(CPLGetXMLValue(t, "table:style-name", "")) != 0)
                notes.hidden.insert(name);
            collect_long_numbers(t, notes.long_numbers[name]);
        }
    }
    return notes;
}

// A whole number as the sheet shows it; a double keeps every digit only up to here.
constexpr double EXACT_WHOLE = 1e15;

QString number_text(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < EXACT_WHOLE)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// In a column of mixed cells the drivers give a number as the file stores it
// (`4.18202502110012e+18`, `12.5000000000`); a text typed into a cell keeps its
// form. A point or an exponent in a plain number is a stored number's mark.
std::optional<double> stored_number(const QString& text)
{
    static const QRegularExpression SHAPE(QStringLiteral(R"(^-?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?$)"));
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E'))
        return std::nullopt;
    if (!SHAPE.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

WorkbookCell read_cell(OGRFeature& feature, int field, OGRFieldType type, const std::set<std::string>& long_numbers)
{
    WorkbookCell cell;
    if (!feature.IsFieldSetAndNotNull(field))
        return cell;
    switch (type) {
    case OFTInteger:
    case OFTInteger64:
        // A column of whole numbers only: a 19-digit one is read as the driver found it.
        cell.kind = CellKind::Number;
        cell.text = QString::number(feature.GetFieldAsInteger64(field));
        return cell;
    case OFTReal:
        cell.kind = CellKind::Number;
        cell.text = number_text(feature.GetFieldAsDouble(field));
        return cell;
    case OFTDate:
    case OFTDateTime:
    case OFTTime:
        cell.kind = CellKind::Date;
        cell.text = trim_ws(QString::fromUtf8(feature.GetFieldAsString(field)));
        return cell;
    default:
        break;
    }
    const char* raw = feature.GetFieldAsString(field);
    cell.text = trim_ws(QString::fromUtf8(raw));
    if (long_numbers.count(raw) != 0) {
        cell.kind = CellKind::Number;
        cell.text = number_text(CPLAtof(raw));
    } else if (const std::optional<double> number = stored_number(cell.text)) {
        cell.kind = CellKind::Number;
        cell.text = number_text(*number);
    } else if (spreadsheet_date_text(cell.text)) {
        cell.kind = CellKind::Date;
    }
    return cell;
}

WorkbookSheet read_sheet(OGRLayer& layer, const std::set<std::string>& long_numbers)
{
    WorkbookSheet sheet;
    sheet.name = QString::fromUtf8(layer.GetName());
    OGRFeatureDefn* defn = layer.GetLayerDefn();
    const int fields = defn->GetFieldCount();
    std::vector<OGRFieldType> types(std::size_t(std::max(fields, 0)));
    for (int f = 0; f < fields; ++f)
        types[std::size_t(f)] = defn->GetFieldDefn(f)->GetType();
    layer.ResetReading();
    for (auto& feature : layer) {
        std::vector<WorkbookCell> row;
        row.reserve(std::size_t(fields));
        for (int f = 0; f < fields; ++f)
            row.push_back(read_cell(*feature, f, types[std::size_t(f)], long_numbers));
        while (!row.empty() && row.back().text.isEmpty())
            row.pop_back();
        if (!row.empty())
            sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

}  // namespace

bool spreadsheet_date_text(const QString& text)
{
    static const QRegularExpression SHAPE(QStringLiteral(
        R"(^(?:[0-9]{4}([-/.])[0-9]{1,2}\1[0-9]{1,2}\.?(?:[ T][0-9]{1,2}:[0-9]{2}(?::[0-9]{2}(?:\.[0-9]+)?)?)?)"
        R"(|(?:[0-9]{4}년 ?)?[0-9]{1,2}월 ?[0-9]{1,2}일)$)"));
    return SHAPE.match(text).hasMatch();
}

bool is_workbook_path(const QString& path)
{
    return format_of(path) != nullptr;
}

QStringList workbook_patterns()
{
    QStringList patterns;
    for (const Format& format : FORMATS)
        patterns << QStringLiteral("*.") + QLatin1String(format.suffix);
    return patterns;
}

Workbook read_workbook(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const Format* format = format_of(path);
    if (!format)
        throw Error(QStringLiteral("스프레드시트 파일이 아닙니다: %1").arg(name));
    ensure_gdal_drivers();
    const QuietGdalErrors quiet;
    // Headers off: every row comes as a row, and the table reading decides.
    const ThreadOption headers(format->headers_option, "DISABLE");
    const char* const drivers[] = {format->driver, nullptr};
    const std::string file = path.toStdString();
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 8, 0)
    const char* const xls_options[] = {nullptr};
    const char* const sheet_options[] = {"HEADERS=DISABLE", nullptr};
    const char* const* options = format->driver == std::string("XLS") ? xls_options : sheet_options;
#else
    const char* const* options = nullptr;
#endif
    GdalDatasetPtr dataset(GDALDataset::FromHandle(
        GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr)));
    if (!dataset) {
        const QString why = last_gdal_error(QStringLiteral("%1 형식으로 읽을 수 없습니다 "
                                                           "(다른 형식이거나, 손상되었거나, 암호가 걸린 파일)")
                                                .arg(QLatin1String(format->driver)));
        throw Error(QStringLiteral("스프레드시트를 읽을 수 없습니다: %1\n%2").arg(name, why));
    }
    const SheetNotes notes = sheet_notes(path, *format);
    if (!notes.missing_part.empty())
        throw Error(QStringLiteral("스프레드시트를 읽을 수 없습니다: %1\n손상된 파일입니다 (%2 없음).")
                        .arg(name, QString::fromStdString(notes.missing_part)));
    static const std::set<std::string> NONE;
    Workbook workbook;
    for (OGRLayer* layer : dataset->GetLayers()) {
        if (notes.hidden.count(layer->GetName()) != 0)
            continue;
        const auto numbers = notes.long_numbers.find(layer->GetName());
        WorkbookSheet sheet = read_sheet(*layer, numbers != notes.long_numbers.end() ? numbers->second : NONE);
        if (!sheet.rows.empty())
            workbook.sheets.push_back(std::move(sheet));
    }
    // The driver reads a cut or garbled sheet up to the damage and says so only in its
    // error: half a work order is no work order.
    if (CPLGetLastErrorType() >= CE_Failure)
        throw Error(QStringLiteral("스프레드시트를 읽을 수 없습니다: %1\n%2").arg(name, last_gdal_error({})));
    if (workbook.sheets.empty())
        throw Error(QStringLiteral("스프레드시트에 읽을 셀이 없습니다: %1").arg(name));
    return workbook;
}

}  // namespace navrik
