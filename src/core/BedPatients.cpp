#include "core/BedPatients.h"

#include "core/ErrorReporter.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/BmpUtf8.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <utility>

BedList gBedPatients;
qint32 gBedPatientCount = 0;

namespace {

// -9999 in a patient's limit stands for the hospital's own amount.
const Currency HospitalLimit = Currency(-9999);

// The lookups read a list that start-up or the menu loaded; one never loaded
// fails as reading an unsized list does.
void requireLoaded()
{
    if (gBedPatients.empty())
        throw AppError(9, programTitle(), QStringLiteral("下标越界"));
}

// A text's characters: the hash of the table of texts that repeat, over a
// handful of characters, where a general hash would cost more than the
// rest of keeping the text.
std::size_t hashOf(QStringView text)
{
    std::size_t h = 0xcbf29ce484222325ULL;
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 0x100000001b3ULL;
    return h ^ (h >> 29);
}

// The columns whose texts a ward repeats from bed to bed; a bed's number,
// its patient's name, id and card are his own.
bool repeats(BedList::Text t)
{
    return t != BedList::BedNo && t != BedList::Name && t != BedList::PatId && t != BedList::CardNo;
}

}  // namespace

BedList::BedList(std::initializer_list<BedPatient> entries)
{
    for (const BedPatient& p : entries)
        push_back(p);
}

BedList::~BedList() { std::free(block_); }

const BedPatient BedList::entry(std::size_t i) const
{
    const Values& v = values(i);
    BedPatient p;
    p.BedNo = text(i, BedNo);
    p.Name = text(i, Name);
    p.Sex = text(i, Sex);
    p.PatId = text(i, PatId);
    p.VisitId = v.VisitId;
    p.Unit = text(i, Unit);
    p.Condition = text(i, Condition);
    p.NurseClass = text(i, NurseClass);
    p.AdmDate = v.AdmDate;
    p.OperDate = v.OperDate;
    p.DoctorInCh = text(i, DoctorInCh);
    p.Diagnosis = text(i, Diagnosis);
    p.Birthday = v.Birthday;
    p.AgeText = text(i, AgeText);
    p.Action = text(i, Action);
    p.PrePays = v.PrePays;
    p.TotalCharges = v.TotalCharges;
    p.ChargeType = text(i, ChargeType);
    p.ValidMoney = v.ValidMoney;
    p.DeptCode = text(i, DeptCode);
    p.AlertLimit = v.AlertLimit;
    p.StopLimit = v.StopLimit;
    p.UsableMoney = v.UsableMoney;
    p.CardNo = text(i, CardNo);
    return p;
}

QStringView BedList::placed(Place place) const
{
    if (place == NullText)
        return QStringView();
    const char16_t* p = block_ + place;
    std::size_t size = *p++;
    if (size == 0xFFFF) {
        size = std::size_t(p[0]) << 16 | p[1];
        p += 2;
    }
    return QStringView(p, qsizetype(size));
}

QStringView BedList::view(std::size_t i, Text t) const { return placed(entries_[i].texts[t]); }

QString BedList::text(std::size_t i, Text t) const
{
    const Place place = entries_[i].texts[t];
    // An empty text stays one that is not null, as the row gave it.
    return place == NullText ? QString() : placed(place).toString();
}

void BedList::push_back(const BedPatient& p)
{
    const std::size_t i = size();
    Values& v = appendBlank();
    setText(i, BedNo, p.BedNo);
    setText(i, Name, p.Name);
    setText(i, Sex, p.Sex);
    setText(i, PatId, p.PatId);
    v.VisitId = p.VisitId;
    setText(i, Unit, p.Unit);
    setText(i, Condition, p.Condition);
    setText(i, NurseClass, p.NurseClass);
    v.AdmDate = p.AdmDate;
    v.OperDate = p.OperDate;
    setText(i, DoctorInCh, p.DoctorInCh);
    setText(i, Diagnosis, p.Diagnosis);
    v.Birthday = p.Birthday;
    setText(i, AgeText, p.AgeText);
    setText(i, Action, p.Action);
    v.PrePays = p.PrePays;
    v.TotalCharges = p.TotalCharges;
    setText(i, ChargeType, p.ChargeType);
    v.ValidMoney = p.ValidMoney;
    setText(i, DeptCode, p.DeptCode);
    v.AlertLimit = p.AlertLimit;
    v.StopLimit = p.StopLimit;
    v.UsableMoney = p.UsableMoney;
    setText(i, CardNo, p.CardNo);
}

void BedList::clear()
{
    entries_.clear();
    used_ = 0;
    std::fill(shared_.begin(), shared_.end(), 0);
    sharedCount_ = 0;
    for (auto& column : recent_)
        column.fill(Recent());
}

void BedList::clearToBlank()
{
    clear();
    // Room for a large hospital's beds at once: memory is touched only by
    // the entries written into it, where growing as the rows come would
    // touch about twice the list's size, fresh memory on a first load,
    // and move every entry at each step. A larger ward still grows.
    entries_.reserve(4096);
    appendBlank();
}

BedList::Values& BedList::appendBlank()
{
    Entry& e = entries_.emplace_back();
    e.texts.fill(NullText);
    return e.values;
}

void BedList::setText(std::size_t i, Text t, QStringView text) { take(i, t, keep(t, text)); }

char16_t* BedList::room(std::size_t most)
{
    // Its length's three characters besides.
    const std::size_t needed = used_ + most + 3;
    if (needed > capacity_) {
        // As the entries: room for a large hospital's texts at once, of
        // which only the part written is touched.
        const std::size_t grown = std::max({needed, 2 * capacity_, std::size_t(4096) * 32});
        if (grown >= NullText)
            throw std::bad_alloc();
        auto* moved = static_cast<char16_t*>(std::realloc(block_, grown * sizeof(char16_t)));
        if (!moved)
            throw std::bad_alloc();
        block_ = moved;
        capacity_ = grown;
    }
    return block_ + used_;
}

// The text just written at the block's end, `size` characters with its
// length: kept there, or, when its column repeats and the same text is kept
// already, that one instead.
BedList::Place BedList::kept(std::size_t size, Text t)
{
    const Place place = Place(used_);
    if (repeats(t)) {
        if (2 * (sharedCount_ + 1) > shared_.size())
            rehash(shared_.empty() ? 256 : 2 * shared_.size());
        const QStringView text = placed(place);
        const std::size_t mask = shared_.size() - 1;
        std::size_t s = hashOf(text) & mask;
        for (; shared_[s] != 0; s = (s + 1) & mask)
            if (placed(shared_[s] - 1) == text)
                return shared_[s] - 1;
        shared_[s] = place + 1;
        ++sharedCount_;
    }
    used_ += size;
    return place;
}

void BedList::rehash(std::size_t size)
{
    std::vector<quint32> before = std::exchange(shared_, std::vector<quint32>(size, 0));
    const std::size_t mask = size - 1;
    for (const quint32 kept : before) {
        if (kept == 0)
            continue;
        std::size_t s = hashOf(placed(kept - 1)) & mask;
        while (shared_[s] != 0)
            s = (s + 1) & mask;
        shared_[s] = kept;
    }
}

BedList::Place BedList::keep(Text t, QStringView text)
{
    if (text.isNull())
        return NullText;
    const std::size_t size = std::size_t(text.size());
    char16_t* out = room(size);
    std::size_t head = 1;
    if (size < 0xFFFF) {
        out[0] = char16_t(size);
    } else {
        out[0] = 0xFFFF;
        out[1] = char16_t(size >> 16);
        out[2] = char16_t(size & 0xFFFF);
        head = 3;
    }
    if (size > 0)
        std::memcpy(out + head, text.utf16(), size * sizeof(char16_t));
    return kept(head + size, t);
}

std::optional<BedList::Place> BedList::keepUtf8(Text t, QByteArrayView bytes)
{
    // A text of that many bytes has a longer length: the general way.
    if (bytes.size() >= 0xFFFF)
        return std::nullopt;
    const bool remembered = repeats(t) && std::size_t(bytes.size()) <= sizeof(Recent::bytes);
    if (remembered) {
        for (const Recent& r : recent_[t])
            if (r.place != NullText && r.size == bytes.size() && std::memcmp(r.bytes, bytes.data(), r.size) == 0)
                return r.place;
    }
    char16_t* out = room(std::size_t(bytes.size()));
    const char16_t* end = decodeBmpUtf8(bytes, out + 1);
    if (!end)
        return std::nullopt;
    const std::size_t size = std::size_t(end - (out + 1));
    out[0] = char16_t(size);
    const Place place = kept(1 + size, t);
    if (remembered) {
        Recent& r = recent_[t][nextRecent_[t]++ % RecentCount];
        r.place = place;
        r.size = quint8(bytes.size());
        if (r.size > 0)
            std::memcpy(r.bytes, bytes.data(), r.size);
    }
    return place;
}

void GetPatWithBed()
{
    guarded([&] {
        gBedPatientCount = 0;
        gBedPatients.clearToBlank();

        if (Trim(gSysParam.Ward_Code).isEmpty()) {
            MsgBox(QStringLiteral("病区没有设置，请先设置病区"), vbOKOnly);
            return;
        }

        WaitCursor wait;
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Global"),
                           QStringLiteral("GetPatWithBed 不能创建对象 Quillan.OrdersAssistant"));
        const QDate today = ageToday();  // one date for every row's age
        // The rows come one at a time, each made into its entry straight from
        // its cells, without the set in between; what a failure leaves is
        // what it left with the whole set in hand before the first entry was
        // made. A failure of the server (on any row, the shaping of a value
        // included) leaves no entry; one in reading a row leaves the entries
        // before it, and the one it stopped in as far as it got.
        std::optional<Recordset> fields;
        enum Place {
            cName, cBedNO, cSex, cPatID, cVisitID, cUnit, cCondition, cNurseClass, cAdmDate, cOperDate,
            cDoctorInCh, cDiagnosis, cBirthday, cAction, cPrePays, cTotalCharges, cChargeType, cValidMoney,
            cDeptcode, cAlertLimit, cStopLimit, cUsableMoney, cCardNo, Places
        };
        static const char* const names[Places] = {
            "Name", "BedNO", "sex", "PatID", "VisitID", "Unit", "Condition", "NurseClass",
            "AdmDate", "OperDate", "DoctorInCh", "Diagnosis", "birthday", "Action", "PrePays",
            "TotalCharges", "ChargeType", "ValidMoney", "deptcode", "AlertLimit", "StopLimit",
            "UsableMoney", "CardNo"};
        int places[Places] = {};
        std::exception_ptr readFailure;
        // The entries before this one have their birthday read. Their age
        // texts are made after the last row: an age that has something to
        // tell the user tells it only when the whole set could be read.
        std::size_t withBirthday = gBedPatients.size();
        try {
            assistant->GetWardBedPat(
                Trim(gSysParam.Ward_Code),
                [&](const QStringList& given) {
                    // The fields' places, found once, as reading by name
                    // finds them; reading by place fails for a name the rows
                    // lack just as reading by name does, at the row.
                    fields.emplace(given, std::vector<std::vector<QVariant>>());
                    for (int i = 0; i < Places; ++i)
                        places[i] = fields->columnIndex(QString::fromLatin1(names[i]));
                },
                [&](RowShape::ShapedRow& row) {
                    if (readFailure) {
                        row.check();  // the server's failure on a later row comes first
                        return;
                    }
                    try {
                        const auto at = [&](Place place) {
                            if (places[place] < 0)
                                fields->Fields(places[place]);  // fails as a name not in the set does
                            return places[place];
                        };
                        // A text goes from the cell's bytes straight into
                        // the list's block; what the list does not decode
                        // itself comes as the row's text.
                        const auto text = [&](Place place, BedList::Text t) {
                            const int field = at(place);
                            QByteArrayView bytes;
                            if (row.Utf8(field, bytes))
                                if (const std::optional<BedList::Place> kept = gBedPatients.keepUtf8(t, bytes))
                                    return *kept;
                            return gBedPatients.keep(t, row.Text(field));
                        };
                        const BedList::Place name = text(cName, BedList::Name);
                        if (!gBedPatients.placed(name).isEmpty())
                            ++gBedPatientCount;
                        // The entry is in the list before it is filled: a
                        // value that cannot be read leaves it as far as it got.
                        const std::size_t i = gBedPatients.size();
                        BedList::Values& p = gBedPatients.appendBlank();
                        const auto put = [&](Place place, BedList::Text t) { gBedPatients.take(i, t, text(place, t)); };
                        put(cBedNO, BedList::BedNo);
                        gBedPatients.take(i, BedList::Name, name);
                        put(cSex, BedList::Sex);
                        put(cPatID, BedList::PatId);
                        p.VisitId = row.Int(at(cVisitID));
                        put(cUnit, BedList::Unit);
                        put(cCondition, BedList::Condition);
                        put(cNurseClass, BedList::NurseClass);
                        p.AdmDate = row.Date(at(cAdmDate));
                        p.OperDate = row.Date(at(cOperDate));
                        put(cDoctorInCh, BedList::DoctorInCh);
                        put(cDiagnosis, BedList::Diagnosis);
                        p.Birthday = row.Date(at(cBirthday));
                        withBirthday = gBedPatients.size();
                        put(cAction, BedList::Action);
                        p.PrePays = row.Cur(at(cPrePays));
                        p.TotalCharges = row.Cur(at(cTotalCharges));
                        put(cChargeType, BedList::ChargeType);
                        p.ValidMoney = row.Cur(at(cValidMoney));
                        put(cDeptcode, BedList::DeptCode);
                        const Currency alert = row.Cur(at(cAlertLimit));
                        p.AlertLimit = alert == HospitalLimit ? gSysParam.Alert_Limit : alert;
                        const Currency stop = row.Cur(at(cStopLimit));
                        p.StopLimit = stop == HospitalLimit ? gSysParam.Stop_Limit : stop;
                        p.UsableMoney = row.Cur(at(cUsableMoney));
                        put(cCardNo, BedList::CardNo);
                    } catch (...) {
                        if (row.shapingFailed())
                            throw;
                        readFailure = std::current_exception();
                        row.check();  // the server's failure on this row comes first
                    }
                });
        } catch (...) {
            gBedPatients.clearToBlank();
            gBedPatientCount = 0;
            throw;
        }
        for (std::size_t i = 1; i < withBirthday; ++i)
            gBedPatients.setText(i, BedList::AgeText, GetAgeText(gBedPatients.values(i).Birthday, today));
        if (readFailure)
            std::rethrow_exception(readFailure);
    });
}

bool GetBedPatient(const QString& bedNo, BedPatient& patient)
{
    try {
        requireLoaded();
        // The blank entry 0 is no bed: an empty bed number finds nothing.
        if (!bedNo.isEmpty()) {
            const BedList& list = gBedPatients;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list.view(i, BedList::BedNo) != bedNo)
                    continue;
                const BedList::Values& p = list.values(i);
                patient.BedNo = list.text(i, BedList::BedNo);
                patient.Name = list.text(i, BedList::Name);
                patient.Sex = list.text(i, BedList::Sex);
                patient.PatId = list.text(i, BedList::PatId);
                patient.VisitId = p.VisitId;
                patient.Unit = list.text(i, BedList::Unit);
                patient.Condition = list.text(i, BedList::Condition);
                patient.NurseClass = list.text(i, BedList::NurseClass);
                patient.AdmDate = p.AdmDate;
                patient.OperDate = p.OperDate;
                patient.DoctorInCh = list.text(i, BedList::DoctorInCh);
                patient.Diagnosis = list.text(i, BedList::Diagnosis);
                patient.Birthday = p.Birthday;
                patient.AgeText = list.text(i, BedList::AgeText);
                patient.Action = list.text(i, BedList::Action);
                patient.PrePays = p.PrePays;
                patient.ValidMoney = p.ValidMoney;
                patient.DeptCode = list.text(i, BedList::DeptCode);
                return true;
            }
        }
        patient.BedNo.clear();
        patient.PatId.clear();
        return false;
    } catch (...) {
        ShowError(currentError());
        return false;
    }
}

QString GetBedNoByPatient(const QString& patientId)
{
    try {
        requireLoaded();
        const QString wanted = Trim(patientId);
        if (wanted.isEmpty())
            return QString();
        const BedList& list = gBedPatients;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (TrimView(list.view(i, BedList::PatId)) == wanted)
                return list.text(i, BedList::BedNo);
        }
        return QString();
    } catch (...) {
        ShowError(currentError());
        return QString();
    }
}

void GetPatLimits(const QString& bedNo, Currency& alertLimit, Currency& stopLimit)
{
    guarded([&] {
        requireLoaded();
        const QString wanted = Trim(bedNo);
        if (wanted.isEmpty())
            return;
        const BedList& list = gBedPatients;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (TrimView(list.view(i, BedList::BedNo)) == wanted) {
                alertLimit = list.values(i).AlertLimit;
                stopLimit = list.values(i).StopLimit;
                return;
            }
        }
    });
}

void resetBedPatients()
{
    gBedPatients.clear();
    gBedPatientCount = 0;
}
