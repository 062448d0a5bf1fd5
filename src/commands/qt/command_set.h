#pragma once
// CommandSet: the command table of the chosen engine, its one owner. Where the data files lie and
// where usage counts are kept is the caller's to say (a loader and a saver), so features take the
// set without knowing the program's folders. changed is told whenever the table or the engine is
// replaced; usage counts grow in place and are not announced.
#include <QObject>

#include <functional>
#include <string>

#include "commands/command_table.h"

namespace ms {

class CommandSet : public QObject {
    Q_OBJECT
public:
    // load fills table with the data of engine kind (false, with *problem when given, when it
    // cannot); saveUsage keeps the counts of table as those of engine kind.
    using Loader = std::function<bool(int kind, CommandTable& table, std::string* problem)>;
    using UsageSaver = std::function<void(CommandTable& table, int kind)>;

    CommandSet(Loader load, UsageSaver saveUsage, QObject* parent = nullptr);

    CommandTable& table() { return table_; }
    const CommandTable& table() const { return table_; }
    int engine() const { return engine_; }  // 2 blue, 3 sky (1 only through the settings file)

    // The engine is kind from now on even when its table cannot be read (the table is then what
    // the loader left, usually empty).
    bool load(int kind, std::string* problem = nullptr);
    // A table read elsewhere (tests, tools) for engine kind.
    void replace(CommandTable table, int kind);
    // Keeps the counts gained since the table was loaded; an empty table has none to keep.
    void saveUsage();

signals:
    void changed();

private:
    Loader load_;
    UsageSaver saveUsage_;
    CommandTable table_;
    int engine_ = 2;
};

}  // namespace ms
