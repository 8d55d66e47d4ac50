/*
 * Wraps QCommandLineParser for one subcommand: options are declared first, then parse checks the
 * words and the number of positional arguments, and the accessors are read after that.
 */
#include "cli/command_parser.h"

#include "model/message_text.h"

namespace tavorin::cli {

CommandParser::CommandParser(QString commandName) : commandName_(std::move(commandName)) {
    // Single-dash words such as -output are read as long options, not as bundled one-letter flags.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

void CommandParser::addValueOption(const QStringList& names, const QString& valueName,
                                   const QString& description) {
    parser_.addOption(QCommandLineOption(names, description, valueName));
}

void CommandParser::addFlag(const QStringList& names, const QString& description) {
    parser_.addOption(QCommandLineOption(names, description));
}

void CommandParser::addOutputOption() {
    addValueOption({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("FILE"),
                   QStringLiteral("Write the result to FILE instead of standard output."));
}

std::optional<QString> CommandParser::parse(const QStringList& args, qsizetype positionalCount) {
    return parse(args, positionalCount, positionalCount);
}

std::optional<QString> CommandParser::parse(const QStringList& args, qsizetype minimum,
                                            qsizetype maximum) {
    // QCommandLineParser treats the first word as the program name, so the command name is put in
    // front of the arguments.
    QStringList words{commandName_};
    words += args;
    if (!parser_.parse(words)) {
        return QStringLiteral("%1: %2").arg(commandName_, escapedControls(parser_.errorText()));
    }
    const qsizetype given = parser_.positionalArguments().size();
    if (given < minimum) {
        return QStringLiteral("%1: missing FILE argument (use - for standard input)")
            .arg(commandName_);
    }
    if (given > maximum) {
        // Names the first extra argument: with maximum 1 and the words "a b", the argument b at
        // index 1 is reported.
        return QStringLiteral("%1: unexpected argument %2")
            .arg(commandName_, quoted(parser_.positionalArguments().at(maximum)));
    }
    return std::nullopt;
}

std::optional<QString> CommandParser::outputPath() const {
    if (!parser_.isSet(QStringLiteral("o"))) {
        return std::nullopt;
    }
    return parser_.value(QStringLiteral("o"));
}

}  // namespace tavorin::cli
