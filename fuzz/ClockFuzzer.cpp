// The server's dates and the blog's clock: the input's NUL-separated pieces
// are two dates as a reply carries them and a site's "timezone". A date
// reads with an offset of at most sixteen hours; a site's clock is a whole
// minute within the same bounds and dates keep it; of two versions at most one is newer; and a
// date the editor shows in its two fields (the blog's wall time) reads back
// from them as the same moment, so an entry opened and deployed unchanged
// keeps its date.
#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "editor/Deploy.h"
#include "fuzz/FuzzSupport.h"
#include "metadata/EntryDates.h"

namespace {

void CheckShownDate(const QDateTime& date) {
    if (!date.isValid() || date.date().year() < EntryDates::kFirstYear ||
        date.date().year() > EntryDates::kLastYear)
        return;
    const QString ymd = EntryDates::DateToYMD(date);
    const QString hms = EntryDates::DateToHMS(date);
    const int offset = date.offsetFromUtc();
    const std::optional<QDateTime> fields = EntryDates::ReadDateFields(ymd, hms, offset);
    if (!fields || *fields != date)
        FuzzSupport::Fail("the date fields read back as another moment");
    const std::optional<QDateTime> deployed = Deploy::DateFromFields(ymd, hms, offset);
    if (!deployed || *deployed != date)
        FuzzSupport::Fail("the deploy reads the date fields as another moment");
}

void CheckDate(const QString& text) {
    const QDateTime date = DataApiClient::StrToDate(text);
    if (date.isValid() && (date.offsetFromUtc() < -16 * 3600 || date.offsetFromUtc() > 16 * 3600))
        FuzzSupport::Fail("a date with an offset beyond sixteen hours");
    DataApiClient::DateToStr(date);
    const std::optional<int> clock = Deploy::ClockOfServerDate(text);
    if (clock)
        CheckShownDate(DataApiClient::StrToDate(text.trimmed()));
    EntryDates::SplitDateAndTime(text);
    DataApiClient::GetEpoc(date);
}

void CheckSiteClock(const QString& zone, const QDateTime& date) {
    const std::optional<int> clock =
        MTWire::SiteClock(QJsonObject{{QStringLiteral("timezone"), zone}});
    if (!clock)
        return;
    if (*clock < -16 * 3600 || *clock > 16 * 3600 || *clock % 60 != 0)
        FuzzSupport::Fail("a site's clock beyond sixteen hours or between minutes");
    EntryDates::ZoneText(*clock);
    if (date.isValid()) {
        for (bool typed : {false, true})
            if (Deploy::InBlogClock(date, typed, *clock).offsetFromUtc() != *clock)
                FuzzSupport::Fail("a date placed in the blog's clock keeps another");
        CheckShownDate(Deploy::InBlogClock(date, false, *clock));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 3);
    const QString first = QString::fromUtf8(pieces.value(0));
    const QString second = QString::fromUtf8(pieces.value(1));
    CheckDate(first);
    CheckDate(second);
    if (Deploy::ServerIsNewer(first, second) && Deploy::ServerIsNewer(second, first))
        FuzzSupport::Fail("two versions each newer than the other");
    CheckSiteClock(QString::fromUtf8(pieces.value(2)), DataApiClient::StrToDate(first));
    return 0;
}
