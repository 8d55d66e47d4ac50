#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

namespace tavorin::cli {

// A QCommandLineParser for one command: `args` are the words after the command's name.
// parse() returns the error text when the words do not fit the declared options, or when
// the number of positional arguments is not `positionalCount`.
class CommandParser {
public:
    explicit CommandParser(QString commandName);

    void addValueOption(const QStringList& names, const QString& valueName,
                        const QString& description);
    void addFlag(const QStringList& names, const QString& description);
    void addOutputOption();  // "-o, --output FILE"

    std::optional<QString> parse(const QStringList& args, qsizetype positionalCount);
    // The same for a command that takes from `minimum` to `maximum` positional arguments.
    std::optional<QString> parse(const QStringList& args, qsizetype minimum, qsizetype maximum);

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    qsizetype positionalCount() const { return parser_.positionalArguments().size(); }
    QString positional(qsizetype index) const { return parser_.positionalArguments().at(index); }
    std::optional<QString> outputPath() const;

private:
    QString commandName_;
    QCommandLineParser parser_;
};

}  // namespace tavorin::cli
