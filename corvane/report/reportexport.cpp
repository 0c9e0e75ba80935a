/*
 * Writes a report's rows as comma-separated text or as an HTML table. WriteRows hands
 * savefile::Save a function that wraps the open file in a LineWriter, fills it row by row through
 * writeCsv or writeHtml, and ends with Finish. A chunk the file refuses throws WriteFailed out of
 * the nested writers; the function turns it into the file's error text, which WriteRows throws as
 * an ExportError. Rows come through one reused ReportItem, so one row and one chunk are held at a
 * time.
 */
#include "reportexport.h"

#include "corvane/platform/savefile.h"
#include "links/urls.h"

#include <algorithm>
#include <QDir>
#include <QFileDevice>

using namespace Qt::Literals::StringLiterals;

namespace reportexport {

namespace {

// The text goes to the file in pieces of about this many characters: few system calls,
// and a large report needs no copy of itself in memory.
constexpr qsizetype kChunkSize = 64 * 1024;

// Collects the lines of one file and writes them out a chunk at a time. A chunk that
// cannot be written ends the export (WriteFailed).
class LineWriter {
public:
    // Thrown by WriteChunk and caught only in WriteRows, so the row writers carry no error checks
    // of their own.
    struct WriteFailed {};

    explicit LineWriter(QFileDevice& file) : file_(file) {
        // Room for a full chunk plus the line that takes it past kChunkSize, since the size is
        // checked only at line ends.
        chunk_.reserve(kChunkSize + kChunkSize / 4);
    }

    QString& Text() { return chunk_; }

    void EndLine() {
        chunk_ += u"\r\n";
        // Checking here keeps each chunk made of whole lines; a line longer than kChunkSize still
        // goes out in one write.
        if (chunk_.size() >= kChunkSize)
            WriteChunk();
    }

    void Line(QStringView text) {
        chunk_ += text;
        EndLine();
    }

    // Writes what is left, possibly nothing; without this call the last partial chunk never
    // reaches the file.
    void Finish() { WriteChunk(); }

private:
    void WriteChunk() {
        const QByteArray bytes = chunk_.toUtf8();
        // A short write fails just as an error return of -1 does.
        if (file_.write(bytes) != bytes.size())
            throw WriteFailed();
        chunk_.truncate(0); // keeps the capacity for the next chunk
    }

    QFileDevice& file_;
    QString chunk_;
};

// --- comma-separated ---

bool isDigits(QStringView part) {
    return !part.isEmpty() &&
           std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number stays a number: "-5" and "-1.5" are values, not formulas.
bool isPlainNumber(QStringView value) {
    // Only one leading minus is dropped, so "--5" is not a number.
    if (value.startsWith(u'-'))
        value = value.mid(1);
    const qsizetype point = value.indexOf(u'.');
    if (point < 0)
        return isDigits(value);
    // Digits on both sides of the first point: "-1.5" passes, while "1.", ".5" and "1.2.3" fail,
    // an empty part or a second point not being digits.
    return isDigits(value.first(point)) && isDigits(value.mid(point + 1));
}

// A spreadsheet runs a cell that starts like this as a formula.
bool startsLikeFormula(QStringView value) {
    if (value.isEmpty())
        return false;
    const QChar first = value.front();
    // Only a minus can begin a plain number: "-5" is left as it is, while "+5" and "-A1" get the
    // apostrophe.
    return (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r') &&
           !isPlainNumber(value);
}

bool needsQuotes(QStringView value) {
    return std::any_of(value.begin(), value.end(),
                       [](QChar c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; });
}

// Quoting is judged on the value itself and the apostrophe goes inside the quotes, so =A1,B1 is
// written as "'=A1,B1" with the quotes.
void appendCsvField(QString& out, QStringView value) {
    const bool quoted = needsQuotes(value);
    if (quoted)
        out += u'"';
    if (startsLikeFormula(value))
        out += u'\'';
    if (!quoted) {
        out += value;
        return;
    }
    // Inside quotes each double quote is doubled: a"b becomes "a""b".
    for (const QChar c : value) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void writeCsvRow(LineWriter& writer, const ReportItem& item) {
    QString& out = writer.Text();
    const QString* const values[] = {&item.Status,       &item.URL,     &item.PR,
                                     &item.GoogleResult, &item.Keyword, &item.LinksIn,
                                     &item.LinksOut,     &item.Score,   &item.LinkedOn};
    for (const QString* value : values) {
        // Compares addresses, not texts, so a comma goes before every field but the first even
        // when two values are equal.
        if (value != values[0])
            out += u',';
        appendCsvField(out, *value);
    }
    writer.EndLine();
}

void writeCsv(LineWriter& writer, const QString& title, const ReportItemSource& rows) {
    appendCsvField(writer.Text(), title);
    writer.EndLine();
    // The header is fixed text; its last heading, Note, labels the LinkedOn column.
    writer.Line(u"Status, URL, Page Rank, Result #, Keyword, Links In, Links Out, Score, Note");
    ReportItem item;
    for (int row = 0; row < rows.count; ++row) {
        rows.fill(row, item);
        writeCsvRow(writer, item);
    }
}

// --- HTML ---

// The same as QString::toHtmlEscaped(), without a copy for the many values that need none.
void appendEscaped(QString& out, const QString& value) {
    const bool plain = std::none_of(value.begin(), value.end(), [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"';
    });
    if (plain)
        out += value;
    else
        out += value.toHtmlEscaped();
}

// Writes the fixed page top, the escaped title in a cell spanning eight columns, the heading row
// and the BeginResults marker that the rows follow.
void writeHtmlHead(LineWriter& writer, const QString& title) {
    static const QStringView lines[] = {
        u"<html>",
        u"",
        u"<head>",
        u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
        u"<title>Corvane Report</title>",
        u"</head>",
        u"",
        u"<body bgcolor=\"#E0E0E0\" link=\"#000080\">",
        u"",
        u"<p align=\"center\"><b><font face=\"Arial\">Corvane Report</font></b></p>",
        u"<div align=\"center\">",
        u"  <center>",
        u"  <table border=\"1\" cellpadding=\"1\" cellspacing=\"1\" style=\"border-collapse: "
        u"collapse\" bordercolor=\"#111111\"  bordercolorlight=\"#CCCCCC\" width=\"98%\">",
        u"    <tr>",
        u"      <td width=\"100%\" colspan=\"8\" bgcolor=\"#CCCCCC\">",
    };
    for (const QStringView line : lines)
        writer.Line(line);
    writer.Text() += u"      <p align=\"center\"><font face=\"Arial\">";
    appendEscaped(writer.Text(), title);
    writer.Text() += u"</font></td>";
    writer.EndLine();
    writer.Line(u"    </tr>");
    writer.Line(u"    <tr>");
    // Eight headings for the eight cells writeHtmlRow writes; LinkedOn has no column of its own
    // and shares the URL cell.
    static const QStringView headings[] = {u"Status",           u"URL",     u"Page Rank",
                                           u"Results Position", u"Keyword", u"Links In",
                                           u"Links Out",        u"Score"};
    for (const QStringView heading : headings) {
        writer.Text() += u"      <td bgcolor=\"#CCCCCC\" align=\"center\"><font face=\"Arial\">";
        writer.Text() += heading;
        writer.Line(u"</font></td>");
    }
    writer.Line(u"    </tr>");
    writer.Line(u"<!--BeginResults-->");
}

// One cell: the value left as text, or centred (the numbers).
void writeHtmlCell(LineWriter& writer, QStringView colour, const QString& value, bool centred) {
    QString& out = writer.Text();
    out += u"<td bgcolor=";
    out += colour;
    out += centred ? u"><font face=\"Arial\"><center>" : u"><font face=\"Arial\">";
    appendEscaped(out, value);
    // The trailing non-breaking space gives the cell content even for an empty value.
    writer.Line(centred ? u"&nbsp;</center></font></td>" : u"&nbsp;</font></td>");
}

void writeHtmlLinkCell(LineWriter& writer, QStringView colour, const ReportItem& item) {
    QString& out = writer.Text();
    out += u"<td bgcolor=";
    out += colour;
    out += u"><font face=\"Arial\">";
    if (const std::optional<QString> target = LinkTarget(item.URL)) {
        out += u"<a href=\"";
        appendEscaped(out, *target);
        out += u"\">";
        appendEscaped(out, item.URL);
        out += u"</a>";
    } else {
        appendEscaped(out, item.URL);
    }
    out += u"&nbsp;";
    if (!item.LinkedOn.isEmpty()) {
        appendEscaped(out, item.LinkedOn);
        out += u"<br>";
    }
    writer.Line(u"</font></td>");
}

void writeHtmlRow(LineWriter& writer, const ReportItem& item, std::size_t number) {
    // Rows alternate white and light grey, row 0 being white.
    const QStringView colour = number % 2 == 0 ? u"#FFFFFF" : u"#EEEEEE";
    writer.Line(u"<tr>");
    writeHtmlCell(writer, colour, item.Status, false);
    writeHtmlLinkCell(writer, colour, item);
    writeHtmlCell(writer, colour, item.PR, true);
    writeHtmlCell(writer, colour, item.GoogleResult, true);
    writeHtmlCell(writer, colour, item.Keyword, false);
    writeHtmlCell(writer, colour, item.LinksIn, true);
    writeHtmlCell(writer, colour, item.LinksOut, true);
    writeHtmlCell(writer, colour, item.Score, true);
    writer.Line(u"</tr>");
}

void writeHtml(LineWriter& writer, const QString& title, const ReportItemSource& rows) {
    writeHtmlHead(writer, title);
    ReportItem item;
    for (int row = 0; row < rows.count; ++row) {
        rows.fill(row, item);
        writeHtmlRow(writer, item, std::size_t(row));
    }
    for (const QStringView line :
         {u"<!--EndResults-->", u"</table>", u"</center>", u"</div>", u"</body>", u"</html>"})
        writer.Line(line);
}

} // namespace

std::optional<QString> LinkTarget(const QString& url) {
    // A scheme name with a dot in it is a host ("www.a.example:8080/").
    const QString scheme = links::BrowserScheme(url);
    if (scheme.isEmpty() || scheme.contains(u'.'))
        return u"http://"_s + url;
    if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
        return url;
    return std::nullopt;
}

Format FormatForName(const QString& path) {
    // Only the last three characters count: "a.HTM" gives HTML, while "a.html" and "a.csv" give
    // comma-separated.
    return path.endsWith(u"htm"_s, Qt::CaseInsensitive) ? Format::Html : Format::CommaSeparated;
}

void Write(const QString& path, Format format, const QString& title,
           const std::vector<ReportItem>& items) {
    WriteRows(path, format, title, ItemsOf(items));
}

void WriteRows(const QString& path, Format format, const QString& title,
               const ReportItemSource& rows) {
    // Called by savefile::Save with the file to write; returns the reason for failing, or nothing
    // once every chunk is written.
    const auto writeRows = [&](QFileDevice& file) -> std::optional<QString> {
        LineWriter writer(file);
        try {
            if (format == Format::Html)
                writeHtml(writer, title, rows);
            else
                writeCsv(writer, title, rows);
            // Inside the try, so the last chunk's failure is caught like the others.
            writer.Finish();
        } catch (const LineWriter::WriteFailed&) {
            return file.errorString();
        }
        return std::nullopt;
    };
    // Whatever reason savefile::Save returns is thrown as "path: reason", the path in the
    // platform's separators.
    if (const std::optional<QString> failure = savefile::Save(path, writeRows))
        throw ExportError(u"%1: %2"_s.arg(QDir::toNativeSeparators(path), *failure));
}

} // namespace reportexport
