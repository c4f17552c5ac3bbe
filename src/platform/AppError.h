#pragma once

#include <QString>
#include <exception>
#include <string>

// The error every failing operation raises: the three properties the error
// reporter reads (Number, Source, Description). Servers set their own Source;
// errors the program raises itself carry the module name or the program title.
class AppError : public std::exception
{
public:
    AppError() = default;
    AppError(qint32 number, QString source, QString description)
        : Number(number), Source(std::move(source)), Description(std::move(description)),
          what_(Description.toStdString())
    {
    }

    const char* what() const noexcept override { return what_.c_str(); }

    qint32 Number = 0;
    QString Source;
    QString Description;

private:
    std::string what_;
};

// Error numbers the program relies on. Values follow the platform the hospital's
// other programs run on, so that logs read the same.
namespace ErrNo {
constexpr qint32 TypeMismatch = 13;
constexpr qint32 Overflow = 6;
constexpr qint32 InvalidUseOfNull = 94;
constexpr qint32 InvalidProcedureCall = 5;
constexpr qint32 ItemNotFound = 3265;      // recordset field name not in the row set
constexpr qint32 NoCurrentRecord = 3021;   // read at EOF/BOF
constexpr qint32 ObjectClosed = 3704;      // operation on a closed recordset
constexpr qint32 NotCreatable = -1;        // caller-raised "不能创建对象…"
constexpr qint32 SqlError = -2147217900;   // provider error in a statement
constexpr qint32 DatabaseDamaged = 3049;   // a database file damaged or no database at all
}

// The program title: the log file's name, the default message-box title and
// the source of errors the program raises itself.
inline QString programTitle() { return QStringLiteral("Nuvarel"); }
// The source of the store's own failures (a full disk, a damaged file, a
// text that is no date), as IT staff read it in the log: a part of the
// program, not a window, so no box takes it for its title.
inline QString storeErrorSource() { return QStringLiteral("数据库"); }
