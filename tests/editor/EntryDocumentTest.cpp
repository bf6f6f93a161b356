/*
 * Checks how an editor document is written, read back and turned into a plan for opening it. Most
 * tests build JSON with Minimal or WithEntry, then pass it through Text to Parse, which fills a
 * Document, and on to MakePlan, which weighs that Document against a Current: the endpoint, blog
 * and blog list the application has now. The plan's optional members stay unset where the document
 * says nothing, and much of the checking is about that difference. The file tests cover reading
 * text, accepting names and comparing paths.
 */
#include "editor/EntryDocument.h"

#include "dataapi/DataApiClient.h"
#include "platform/OutsideNumbers.h"
#include "tests/support/Printers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EntryDocument;

namespace {

// At(kHere) makes this the current server in most tests, so a document that carries kThere counts
// as coming from another one.
const QString kHere = QStringLiteral("https://blog.example/mt/mt-data-api.cgi");
const QString kThere = QStringLiteral("https://old.example/cgi/mt-data-api.cgi");

QJsonObject ToObject(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// The braces fill members by position, so their order matters: Server takes endpoint, blog, entry
// and online state, and Window takes width, left, top, height, both column shares, the ColH flag
// and value, tool bar and viewer mode. The top of 120 lies below the limit of 44, so writing
// leaves top and height unchanged and they can be compared after a round trip.
SaveState Sample() {
    SaveState state;
    state.Server = {kHere, 7, 42, true};
    state.MetadataSaved = true;
    state.OGImageCF = QStringLiteral("og_image");
    state.OGImageURL = QStringLiteral("https://blog.example/og.png");
    state.OGImageID = QStringLiteral("99");
    state.Window = {900, 30, 120, 700, 0.6, 0.4, true, 0.75, false, QStringLiteral("HTML")};
    state.Entry = QJsonObject{{"id", 42}, {"status", "Publish"}, {"title", "Old"}};
    state.Date = QStringLiteral("2024-05-06T07:08:09+09:00");
    state.Body = QStringLiteral("# Title\n\nBody 日本語");
    state.More = QStringLiteral("More text");
    return state;
}

// The current blog is 3 while the documents mostly name 7, so a test can tell from the number
// which side a value came from. Both blogs are in the list, which lets blog 7 resolve to the name
// "Travel".
Current At(const QString& endpoint) {
    Current current;
    current.Endpoint = endpoint;
    current.AppBlogID = QStringLiteral("3");
    current.AppOgImageCF = QStringLiteral("current_og");
    current.Blogs = QJsonArray{QJsonObject{{"id", "3"}, {"name", "Home"}},
                               QJsonObject{{"id", "7"}, {"name", "Travel"}}};
    // The answer carries the blog it was asked for, so "looked_up_7" proves both that the look-up
    // ran and that it got the document's blog.
    current.OGImageBasename = [](const QString&, int blogID) {
        return QStringLiteral("looked_up_%1").arg(blogID);
    };
    return current;
}

// For documents that must be accepted. EXPECT is used because ASSERT cannot return from a function
// with a result; after a failure the plan comes back as far as it was filled. Tests of refusals
// call Parse and MakePlan themselves to see the error.
Plan Planned(const QString& text, const Current& current) {
    Document document;
    QString error;
    EXPECT_TRUE(Parse(text, &document, &error)) << error.toStdString();
    Plan plan;
    EXPECT_TRUE(MakePlan(document, current, &plan, &error)) << error.toStdString();
    return plan;
}

QString Text(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

// The smallest document that opens under kHere: no "entry", no window settings and no blog. The
// extras go in last and insert replaces an existing key, so {"entry_id", 42} overrides the 5 and
// {"endpoint", kThere} moves the document to the other server.
QJsonObject Minimal(const QJsonObject& vornExtra = {}) {
    QJsonObject vorn{{"entry_id", 5}, {"endpoint", kHere}, {"is_online", "true"}};
    for (auto it = vornExtra.begin(); it != vornExtra.end(); ++it)
        vorn.insert(it.key(), it.value());
    return QJsonObject{{"vorn", vorn}};
}

// A minimal document with an "entry" of these members.
QJsonObject WithEntry(const QJsonObject& entry) {
    QJsonObject document = Minimal();
    document.insert("entry", entry);
    return document;
}

} // namespace

// The JSON is checked before it is read back, because a reader and a writer that shared a mistake
// would still agree in a round trip.
TEST(EntryDocumentFormat, WritesBothSectionsAndReadsThemBack) {
    const QByteArray bytes = Write(Sample());
    const QJsonObject root = ToObject(bytes);
    const QJsonObject vorn = root["vorn"].toObject();
    EXPECT_TRUE(vorn["blog_id"].isDouble());
    EXPECT_EQ(vorn["entry_id"].toInt(), 42);
    EXPECT_EQ(vorn["is_online"].toString(), "true");
    const QJsonObject settings = vorn["docSettings"].toObject();
    // Window settings are stored as text, numbers and booleans alike, whereas "blog_id" above is a
    // JSON number. The list also fixes the spelling of the keys, including the capital in "ColH".
    for (const char* member :
         {"width", "left", "top", "height", "colL", "colR", "ColH", "toolBar", "viewerMode"})
        EXPECT_TRUE(settings[member].isString()) << member;
    EXPECT_EQ(settings["colL"].toString(), "0.6");
    const QJsonObject entry = root["entry"].toObject();
    EXPECT_EQ(entry["status"].toString(), "Publish");
    EXPECT_EQ(entry["title"].toString(), "Old");

    // The document was written for kHere and is opened under kHere, so the rule is Same and the
    // stored blog, entry and online state carry over.
    const Plan plan = Planned(QString::fromUtf8(bytes), At(kHere));
    EXPECT_EQ(plan.Rule, EndpointRule::Same);
    EXPECT_EQ(*plan.BodyText, Sample().Body);
    EXPECT_EQ(*plan.MoreText, "More text");
    EXPECT_EQ(*plan.Date, Sample().Date);
    EXPECT_EQ(*plan.Status, "Publish");
    EXPECT_EQ(plan.EntryID, 42);
    EXPECT_EQ(plan.BlogID, 7);
    EXPECT_EQ(*plan.BlogName, "Travel");
    EXPECT_TRUE(plan.IsOnline) << "opening restores the online state";
    EXPECT_TRUE(*plan.MetadataSaved);
    EXPECT_EQ(plan.OGImageCF, "og_image");
    EXPECT_EQ(*plan.OGImageURL, Sample().OGImageURL);
    EXPECT_EQ(*plan.OGImageID, "99");
    ASSERT_TRUE(plan.Window);
    EXPECT_EQ(plan.Window->Width, 900);
    EXPECT_EQ(plan.Window->Left, 30);
    EXPECT_EQ(plan.Window->Top, 120);
    EXPECT_EQ(plan.Window->Height, 700);
    EXPECT_DOUBLE_EQ(plan.Window->ColL, 0.6);
    EXPECT_DOUBLE_EQ(plan.Window->ColR, 0.4);
    EXPECT_TRUE(plan.Window->HasColH);
    EXPECT_DOUBLE_EQ(plan.Window->ColH, 0.75);
    EXPECT_FALSE(plan.Window->ToolBar);
    EXPECT_EQ(plan.Window->ViewerMode, "HTML");
    EXPECT_EQ(plan.Entry["id"].toInt(), 42);
}

// A top less than 44 is stored as 44, and the height shrinks by the same distance: 20 + 500 - 44 =
// 476. A negative top works the same way, with -10 + 500 - 44 = 446. From 44 downwards on the
// screen both values are stored as they are.
TEST(EntryDocumentFormat, TopAbove44KeepsTheBottomEdge) {
    struct Case {
        int Top, Height, StoredTop, StoredHeight;
    };
    for (const Case& c : {Case{20, 500, 44, 476}, Case{43, 500, 44, 499}, Case{44, 500, 44, 500},
                          Case{-10, 500, 44, 446}, Case{300, 500, 300, 500}}) {
        SaveState state = Sample();
        state.Window.Top = c.Top;
        state.Window.Height = c.Height;
        const QJsonObject settings =
            ToObject(Write(state))["vorn"].toObject()["docSettings"].toObject();
        EXPECT_EQ(settings["top"].toString(), QString::number(c.StoredTop)) << c.Top;
        EXPECT_EQ(settings["height"].toString(), QString::number(c.StoredHeight)) << c.Top;
    }
}

TEST(EntryDocumentFormat, BodySourcesAndMissingMembers) {
    // "markdown" wins over "body".
    QJsonObject doc = Minimal({{"markdown", "from markdown"}});
    doc["entry"] = QJsonObject{{"body", "from body"}, {"more", "m"}};
    EXPECT_EQ(*Planned(Text(doc), At(kHere)).BodyText, "from markdown");
    // "markdown" without an entry.
    Plan plan = Planned(Text(Minimal({{"markdown", "only"}})), At(kHere));
    EXPECT_EQ(*plan.BodyText, "only");
    // HasEntry separates a document without an "entry" from one whose entry lacks some members;
    // here text, date and status stay unset, though the body is known from "markdown".
    EXPECT_FALSE(plan.HasEntry);
    EXPECT_FALSE(plan.MoreText);
    EXPECT_FALSE(plan.Date);
    EXPECT_FALSE(plan.Status);
    // An entry without a body and no "markdown": the template text stays.
    doc = Minimal();
    doc["entry"] = QJsonObject{{"more", "m"}};
    plan = Planned(Text(doc), At(kHere));
    EXPECT_FALSE(plan.BodyText);
    EXPECT_EQ(*plan.MoreText, "m");
    // No docSettings: the window keeps a new editor's state; no ColH: its share stays.
    EXPECT_FALSE(plan.Window);
    EXPECT_FALSE(plan.MetadataSaved);
    doc = Minimal({{"docSettings", QJsonObject{{"width", "800"},
                                               {"height", "600"},
                                               {"left", "1"},
                                               {"top", "50"},
                                               {"colL", "0.5"},
                                               {"colR", "0.5"},
                                               {"toolBar", "TRUE"},
                                               {"viewerMode", "WebKit"}}}});
    plan = Planned(Text(doc), At(kHere));
    ASSERT_TRUE(plan.Window);
    // ColH is a plain number, so this flag is what tells a missing share from a stored one. The
    // other eight settings are present, and the missing ninth does not cause a refusal.
    EXPECT_FALSE(plan.Window->HasColH);
    // The stored text is "TRUE", so letter case does not count in booleans.
    EXPECT_TRUE(plan.Window->ToolBar);
}

// Two documents hold the same values, one mainly as strings and one as JSON numbers and booleans,
// and both must give the same plan.
TEST(EntryDocumentFormat, NumbersAndBooleansReadLikeTheirTexts) {
    const QJsonObject asText = Minimal({{"blog_id", "7"},
                                        {"meta_saved", "true"},
                                        {"docSettings", QJsonObject{{"width", "800"},
                                                                    {"height", "600.7"},
                                                                    {"left", "12px"},
                                                                    {"top", "50"},
                                                                    {"colL", "0.3"},
                                                                    {"colR", "0.7"},
                                                                    {"ColH", "1"},
                                                                    {"toolBar", "true"},
                                                                    {"viewerMode", "HTML"}}}});
    const QJsonObject asValues = Minimal({{"blog_id", 7},
                                          {"entry_id", 5.0},
                                          {"meta_saved", true},
                                          {"docSettings", QJsonObject{{"width", 800},
                                                                      {"height", 600.7},
                                                                      {"left", "12px"},
                                                                      {"top", 50},
                                                                      {"colL", 0.3},
                                                                      {"colR", 0.7},
                                                                      {"ColH", 1},
                                                                      {"toolBar", true},
                                                                      {"viewerMode", "HTML"}}}});
    const Plan a = Planned(Text(asText), At(kHere));
    const Plan b = Planned(Text(asValues), At(kHere));
    EXPECT_EQ(a.BlogID, 7);
    EXPECT_EQ(b.BlogID, 7);
    EXPECT_EQ(b.EntryID, 5);
    EXPECT_TRUE(*b.MetadataSaved);
    for (const Plan* plan : {&a, &b}) {
        EXPECT_EQ(plan->Window->Width, 800);
        // The fraction is cut off, not rounded: 600.7 gives 600, where rounding would give 601.
        EXPECT_EQ(plan->Window->Height, 600);
        // Reading stops at the first character that is not part of the number, so "12px" gives 12
        // and is not refused.
        EXPECT_EQ(plan->Window->Left, 12);
        EXPECT_DOUBLE_EQ(plan->Window->ColL, 0.3);
        EXPECT_DOUBLE_EQ(plan->Window->ColH, 1.0);
        EXPECT_TRUE(plan->Window->ToolBar);
    }
}

// Sizes past any screen are held to window lengths: the editor adds its menu
// bar to the height and keeps the top below it.
TEST(EntryDocumentFormat, FarOutSizesAreHeldToWindowLengths) {
    // The values overshoot in different ways: a JSON number far past an int, the largest 32-bit
    // int as text, and negative texts below the int range. The limit therefore has to be applied
    // before the conversion to int, and a sum with the menu bar's height must not start from the
    // largest int.
    const QJsonObject doc = Minimal({{"docSettings", QJsonObject{{"width", 1e300},
                                                                 {"height", "2147483647"},
                                                                 {"left", "-99999999999"},
                                                                 {"top", "-1e10"},
                                                                 {"colL", "1e400"},
                                                                 {"colR", "0.5"},
                                                                 {"toolBar", "true"},
                                                                 {"viewerMode", "HTML"}}}});
    const Plan plan = Planned(Text(doc), At(kHere));
    ASSERT_TRUE(plan.Window);
    EXPECT_EQ(plan.Window->Width, OutsideNumbers::kMaxLength);
    EXPECT_EQ(plan.Window->Height, OutsideNumbers::kMaxLength);
    EXPECT_EQ(plan.Window->Left, -OutsideNumbers::kMaxLength);
    EXPECT_EQ(plan.Window->Top, -OutsideNumbers::kMaxLength);
    EXPECT_EQ(plan.Window->ColL, 0); // beyond a double: no number
    // Both values start at their lower bound, the pair whose sum is furthest below zero, so the
    // height adjustment is exercised where it is most likely to leave the int range.
    int top = plan.Window->Top, height = -OutsideNumbers::kMaxLength;
    KeepBelowTop(top, height);
    EXPECT_EQ(top, 44);
}

// A document's record of unanswered creates is the file writer's word: its
// titles are held to a count and a length, and a "since" in the future
// leaves no record at all.
TEST(EntryDocumentFormat, ARecordOfUnansweredCreatesIsHeldToBounds) {
    QJsonArray titles;
    for (int i = 0; i < 1000; ++i)
        titles.append(QStringLiteral("Title %1").arg(i));
    // One character over the limit, and placed second, so that it lies within the part of the list
    // that is kept and its treatment shows in the result.
    titles.insert(1, QString(kMaxLostTitleLength + 1, QLatin1Char('x')));
    // Parse alone is called, so the bounds must already hold in the Document, before a plan is
    // made from it.
    const auto read = [](const QJsonObject& lost) {
        Document document;
        QString error;
        EXPECT_TRUE(Parse(Text(Minimal({{"lost_create", lost}})), &document, &error))
            << error.toStdString();
        return document.LostCreate;
    };
    const QJsonValue many = read({{"titles", titles}, {"since", "2026-01-02T03:04:05.000Z"}});
    const QJsonArray kept = many.toObject().value("titles").toArray();
    // The list has 1000 titles of acceptable length, so this count can be reached as long as
    // kMaxLostTitles is at most 1000.
    ASSERT_EQ(kept.size(), kMaxLostTitles);
    EXPECT_EQ(kept.first().toString(), "Title 0");
    // "Title 1" moves up into the second place, which shows that the long title is dropped and not
    // shortened, and that the order of the others is kept.
    EXPECT_EQ(kept.at(1).toString(), "Title 1"); // the over-long one is left out
    EXPECT_EQ(many.toObject().value("since").toString(), "2026-01-02T03:04:05.000Z");
    EXPECT_TRUE(
        read({{"titles", QJsonArray{"A"}}, {"since", "2999-01-01T00:00:00.000Z"}}).isNull());
}

TEST(EntryDocumentEndpoint, TheThreeBranches) {
    // Starts as the online case, because Minimal sets "is_online" to "true"; the later steps
    // change this same document or the current server.
    QJsonObject doc = Minimal({{"blog_id", 7}, {"entry_id", 42}, {"endpoint", kThere}});
    doc["entry"] = QJsonObject{{"body", "b"}};

    // Another server, the entry is online there: detached, nothing of it kept
    // for a deploy, but a save writes the old link back.
    Plan plan = Planned(Text(doc), At(kHere));
    EXPECT_EQ(plan.Rule, EndpointRule::MovedOnline);
    EXPECT_TRUE(plan.Detach);
    EXPECT_EQ(plan.EntryID, 0);
    EXPECT_EQ(plan.BlogID, 0);
    EXPECT_FALSE(plan.IsOnline);
    // The old link moves to Detached in full, while the plan's own ids are 0. The ids 7 and 42
    // belong to the other server and would point at unrelated items on this one.
    EXPECT_EQ(plan.Detached.Endpoint, kThere);
    EXPECT_EQ(plan.Detached.BlogID, 7);
    EXPECT_EQ(plan.Detached.EntryID, 42);
    EXPECT_TRUE(plan.Detached.IsOnline);

    // Another server, never deployed: the current settings and blog, and no
    // entry id that could update an unrelated entry here.
    // A create whose answer never came stays: the current server may be the
    // same blog under another address, and the deploy looks there first.
    QJsonObject vorn = doc["vorn"].toObject();
    vorn["is_online"] = "false";
    const QJsonObject lost{{"titles", QJsonArray{"T"}}, {"since", "2026-01-02T03:04:05.000Z"}};
    vorn["lost_create"] = lost;
    // toObject returns a copy, so the changed section has to be stored back or the document would
    // still say "true".
    doc["vorn"] = vorn;
    plan = Planned(Text(doc), At(kHere));
    EXPECT_EQ(plan.Rule, EndpointRule::MovedOffline);
    EXPECT_FALSE(plan.Detach);
    EXPECT_EQ(plan.EntryID, 0);
    // The 3 comes from AppBlogID; the document's blog 7 is ignored, as its number means nothing on
    // this server.
    EXPECT_EQ(plan.BlogID, 3);
    EXPECT_EQ(plan.OGImageCF, "current_og");
    EXPECT_FALSE(plan.BlogName);
    EXPECT_EQ(plan.LostCreate, lost);

    // The same server (letter case aside).
    plan = Planned(Text(doc), At(kThere.toUpper()));
    EXPECT_EQ(plan.Rule, EndpointRule::Same);
    EXPECT_EQ(plan.EntryID, 42);
    EXPECT_EQ(plan.BlogID, 7);
    EXPECT_FALSE(plan.IsOnline);

    // No current endpoint: no rule, and "blog_id" is not taken.
    Current none = At(kHere);
    // An unset endpoint is a case of its own and differs from another server: the entry id 42
    // survives here, where the MovedOffline rule above turned it into 0.
    none.Endpoint.reset();
    plan = Planned(Text(doc), none);
    EXPECT_EQ(plan.Rule, EndpointRule::None);
    EXPECT_EQ(plan.BlogID, 3);
    EXPECT_EQ(plan.EntryID, 42);
}

TEST(EntryDocumentEndpoint, OgImageFieldFollowsTheDocumentsBlog) {
    QJsonObject doc = Minimal({{"blog_id", 7}});
    // Another blog than the current one: looked up for that blog.
    EXPECT_EQ(Planned(Text(doc), At(kHere)).OGImageCF, "looked_up_7");
    // The current blog: the application's field.
    doc = Minimal({{"blog_id", 3}});
    EXPECT_EQ(Planned(Text(doc), At(kHere)).OGImageCF, "current_og");
    // A stored field wins for the document's blog.
    doc = Minimal({{"blog_id", 7}, {"ogimage_basename", "stored"}});
    // The blog is 7 again, which would lead to a look-up, so getting "stored" shows that the
    // document's own field is consulted first.
    EXPECT_EQ(Planned(Text(doc), At(kHere)).OGImageCF, "stored");
}

// An empty date stays empty: missing, null, "" and what an earlier version
// wrote for no date (year -1) read as "", a real date as it is.
TEST(EntryDocumentChecks, EmptyDatesReadAsEmpty) {
    const std::pair<QJsonValue, QString> cases[] = {
        {QJsonValue(QJsonValue::Null), ""},
        {"", ""},
        {"-1-11-30T00:00:00+00:00", ""},
        {"-0001-11-30T00:00:00+09:00", ""},
        {"2026-12-29T10:15:00+09:00", "2026-12-29T10:15:00+09:00"},
    };
    for (const auto& [value, read] : cases) {
        const Plan plan = Planned(Text(WithEntry({{"date", value}})), At(kHere));
        // A date member that is present gives a set value even when it reads as empty. Without
        // this check the dereference below would have nothing to read.
        ASSERT_TRUE(plan.Date) << value.toString().toStdString();
        EXPECT_EQ(*plan.Date, read);
    }
    // With no "date" member the plan's date is unset, not an empty string, so the two cases stay
    // distinguishable to the caller.
    EXPECT_FALSE(Planned(Text(WithEntry({})), At(kHere)).Date);
}

TEST(EntryDocumentChecks, MalformedDocumentsAreRefusedWithAReason) {
    // Names is a piece of text that the error has to contain, usually the quoted member or the
    // refused value, so a document refused for an unrelated reason fails the test as well.
    struct Case {
        const char* What;
        QString Text;
        QString Current; // empty: no current endpoint
        const char* Names;
    };
    // Lacks both "toolBar" and "ColH". The error must name "toolBar", since a missing "ColH" is
    // accepted.
    const QString settingsLacking =
        Text(Minimal({{"docSettings", QJsonObject{{"width", "1"},
                                                  {"height", "1"},
                                                  {"left", "1"},
                                                  {"top", "1"},
                                                  {"colL", "1"},
                                                  {"colR", "1"},
                                                  {"viewerMode", "x"}}}}));
    QJsonObject noEndpoint = Minimal();
    QJsonObject vorn = noEndpoint["vorn"].toObject();
    vorn.remove("endpoint");
    noEndpoint["vorn"] = vorn;
    // The endpoint is set to the other server because that is where "is_online" decides between
    // the two moved rules.
    QJsonObject noOnline = Minimal({{"endpoint", kThere}});
    vorn = noOnline["vorn"].toObject();
    vorn.remove("is_online");
    noOnline["vorn"] = vorn;
    QJsonObject badEntry = Minimal();
    badEntry["entry"] = "text";
    const Case cases[] = {
        {"empty", "", kHere, "\"vorn\""},
        {"white space", " \n\t", kHere, "\"vorn\""},
        {"not JSON", "{\"vorn\": {", kHere, "JSON"},
        {"not an object", "[1, 2]", kHere, "object"},
        {"no vorn", "{\"entry\": {}}", kHere, "\"vorn\""},
        {"vorn not an object", "{\"vorn\": \"x\"}", kHere, "\"vorn\""},
        {"entry not an object", Text(badEntry), kHere, "\"entry\""},
        {"no entry_id", "{\"vorn\": {\"endpoint\": \"x\"}}", kHere, "\"entry_id\""},
        {"docSettings not an object", Text(Minimal({{"docSettings", 3}})), kHere, "docSettings"},
        {"docSettings lacks toolBar", settingsLacking, kHere, "\"toolBar\""},
        {"no endpoint", Text(noEndpoint), kHere, "\"endpoint\""},
        {"no is_online under another endpoint", Text(noOnline), kHere, "\"is_online\""},
        // A member of the wrong shape would open as an empty editor whose
        // save replaces it; a date the server cannot hold would be changed.
        {"body a list", Text(WithEntry({{"body", QJsonArray{"a"}}})), kHere, "\"body\""},
        {"more an object", Text(WithEntry({{"more", QJsonObject{}}})), kHere, "\"more\""},
        {"title a list", Text(WithEntry({{"title", QJsonArray{}}})), kHere, "\"title\""},
        {"markdown a list", Text(Minimal({{"markdown", QJsonArray{}}})), kHere, "\"markdown\""},
        {"body a number", Text(WithEntry({{"body", 42}})), kHere, "\"body\""},
        {"title true", Text(WithEntry({{"title", true}})), kHere, "\"title\""},
        {"status a number", Text(WithEntry({{"status", 2}})), kHere, "\"status\""},
        {"markdown false", Text(Minimal({{"markdown", false}})), kHere, "\"markdown\""},
        {"date a number", Text(WithEntry({{"date", 12345}})), kHere, "12345"},
        {"date of five-digit year", Text(WithEntry({{"date", "20266-01-15T00:00:00+09:00"}})),
         kHere, "20266"},
        {"date not a day", Text(WithEntry({{"date", "2026-02-30T00:00:00+09:00"}})), kHere,
         "\"date\""},
        {"date a word", Text(WithEntry({{"date", "soon"}})), kHere, "soon"},
    };
    for (const Case& c : cases) {
        Document document;
        QString error;
        // Some faults show while parsing and others when the document meets the current state.
        // Either step may refuse, and the second runs only if the first succeeded, so the error
        // comes from the step that failed.
        bool ok = Parse(c.Text, &document, &error);
        if (ok) {
            Current current = At(c.Current);
            Plan plan;
            ok = MakePlan(document, current, &plan, &error);
        }
        EXPECT_FALSE(ok) << c.What;
        EXPECT_TRUE(error.contains(QLatin1String(c.Names)))
            << c.What << ": " << error.toStdString();
    }
    // Without a current endpoint the endpoint members are not needed.
    Document document;
    QString error;
    // The same document was refused in the table above under kHere. Parse accepts it, so the
    // missing endpoint is a matter for MakePlan, which needs it just when there is a current
    // endpoint to compare with.
    ASSERT_TRUE(Parse(Text(noEndpoint), &document, &error));
    Current none = At(kHere);
    none.Endpoint.reset();
    Plan plan;
    EXPECT_TRUE(MakePlan(document, none, &plan, &error));
    // A blog list with a damaged element.
    Current damaged = At(kHere);
    // The document itself is sound, so the refusal can come only from the 5, which is not a blog
    // object. The valid blog before it does not save the list.
    damaged.Blogs = QJsonArray{QJsonObject{{"id", "1"}}, 5};
    ASSERT_TRUE(Parse(Text(Minimal()), &document, &error));
    EXPECT_FALSE(MakePlan(document, damaged, &plan, &error));
}

TEST(EntryDocumentFiles, MissingAndNonUTF8FilesAreRefused) {
    QTemporaryDir dir;
    QString text, error;
    EXPECT_FALSE(ReadText(dir.filePath("gone.md"), &text, &error));
    EXPECT_FALSE(error.isEmpty());
    // A folder exists but cannot be read as text, so an existence check alone would not be enough.
    EXPECT_FALSE(ReadText(dir.path(), &text, &error));
    const QString latin1 = dir.filePath("latin1.md");
    {
        // The inner block closes the file at its end, which flushes the bytes to disk before
        // ReadText opens it.
        QFile file(latin1);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // In UTF-8 the byte E9 opens a three-byte sequence, but a line end follows, so the content
        // is invalid and must be refused, not read with a replacement character.
        file.write("caf\xe9\n");
    }
    EXPECT_FALSE(ReadText(latin1, &text, &error));
    EXPECT_TRUE(error.contains("UTF-8"));
    const QString good = dir.filePath("good.md");
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three bytes of byte order mark come first, then "# " and one character encoded in three
        // bytes. The mark is dropped from the text, while the CR LF line end is kept as it is.
        file.write("\xef\xbb\xbf# \xe6\x97\xa5\r\n");
    }
    ASSERT_TRUE(ReadText(good, &text, &error));
    EXPECT_EQ(text, QStringLiteral("# 日\r\n"));
    const QString empty = dir.filePath("empty.md");
    // Opening for writing creates the file, and the temporary closes it at once with no bytes in
    // it. An empty file is a valid text, unlike a missing one.
    QFile(empty).open(QIODevice::WriteOnly);
    ASSERT_TRUE(ReadText(empty, &text, &error));
    EXPECT_TRUE(text.isEmpty());
}

TEST(EntryDocumentFiles, OpenAcceptsTextAndJSON) {
    DataApiClient client;
    struct Case {
        const char* Name;
        bool Accepted;
        bool EntryDocument;
    };
    for (const Case& c :
         {Case{"notes.txt", true, false}, Case{"entry.md", true, false},
          Case{"README", true, false}, Case{"data.json", true, true}, Case{"DATA.JSON", true, true},
          Case{"photo.png", false, false}, Case{"page.xhtml", false, false}}) {
        const QString name = QString::fromLatin1(c.Name);
        const qsizetype dot = name.lastIndexOf('.');
        // A name without a dot, such as README, gives an empty extension, and "DATA.JSON" gives
        // "json", so AcceptedForOpen receives lower case here.
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        EXPECT_EQ(AcceptedForOpen(client.GetMimeType(name), extension), c.Accepted) << c.Name;
        // Gets a whole path with the name in its original case, so finding the extension and
        // ignoring its case is left to the function.
        EXPECT_EQ(IsEntryDocumentName("/some/folder/" + name), c.EntryDocument) << c.Name;
    }
}

TEST(EntryDocumentFiles, SameDocumentComparesCanonicalPathsExactly) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Entry.md");
    QFile(file).open(QIODevice::WriteOnly);
    const QString link = dir.filePath("link.md");
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_TRUE(SameDocument(file, link));
    // The folder "sub" is not created, so the match must not depend on that step of the path
    // existing.
    EXPECT_TRUE(SameDocument(file, dir.path() + "/./sub/../Entry.md"));
    // Differs from the file in the case of one letter, which is enough to make it another
    // document.
    EXPECT_FALSE(SameDocument(file, dir.filePath("entry.md")));
    EXPECT_FALSE(SameDocument(file, QString()));
}

// The years a document's date may have are those the server holds: the
// first and the last of them read, one before the first is refused.
TEST(EntryDocumentChecks, DatesReadOnlyWithinTheServersYears) {
    const struct {
        const char* Date;
        bool Reads;
    } cases[] = {
        {"0999-12-31T23:59:59+09:00", false},
        {"1000-01-01T00:00:00+09:00", true},
        {"9999-12-31T23:59:59+09:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Date);
        Document document;
        QString error;
        // Parse alone decides about the year, without a current server. The pairs sit one second
        // apart at the lower bound: the end of 999 is refused and the start of 1000 is read.
        const bool read = Parse(Text(WithEntry({{"date", c.Date}})), &document, &error);
        EXPECT_EQ(read, c.Reads) << error.toStdString();
        if (c.Reads) {
            ASSERT_TRUE(document.Date);
            // The date keeps its exact text, including the +09:00 offset; it is not converted to
            // another time zone.
            EXPECT_EQ(*document.Date, QString::fromLatin1(c.Date));
        } else {
            EXPECT_TRUE(error.contains(QLatin1String(c.Date))) << error.toStdString();
        }
    }
}

// The creates that never answered stay with a document that goes to the
// current server (the same one, or the same blog under another address: the
// look-up runs where the create goes); a document whose entry is online on
// another server drops them.
TEST(EntryDocumentEndpoint, UnansweredCreatesStayWithTheirServer) {
    const QJsonObject lost{{"titles", QJsonArray{"Draft"}}, {"since", "2026-12-27T10:00:00Z"}};
    // The rows combine the document's endpoint, its online state and whether there is a current
    // server. The record is dropped in just one row, where the endpoint differs and the entry is
    // online there.
    const struct {
        const char* What;
        QString Endpoint;
        const char* IsOnline;
        bool NoCurrent;
        bool Kept;
    } cases[] = {
        {"the same server, online", kHere, "true", false, true},
        {"the same server, not online", kHere, "false", false, true},
        {"no current server", kThere, "false", true, true},
        {"another server, online there", kThere, "true", false, false},
        {"another server, never deployed", kThere, "false", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QJsonObject doc =
            Minimal({{"endpoint", c.Endpoint}, {"is_online", c.IsOnline}, {"lost_create", lost}});
        Current current = At(kHere);
        if (c.NoCurrent)
            current.Endpoint.reset();
        const Plan plan = Planned(Text(doc), current);
        // A default QJsonValue is null, so a dropped record must be null and not an empty object.
        EXPECT_EQ(plan.LostCreate, c.Kept ? QJsonValue(lost) : QJsonValue());
    }
}
