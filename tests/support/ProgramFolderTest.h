#pragma once

#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "support/DemoStoreTest.h"

#include <QString>
#include <QTemporaryDir>

// A DemoStoreTest whose program folder (its settings file and what the
// program writes beside it) is a fresh temporary folder, and whose shared
// records are read anew from the store, for each test.
class ProgramFolderTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        ASSERT_TRUE(programDir.isValid());
        setProgramFolderForTests(programDir.path());
        resetSharedRecords();
    }

    void TearDown() override
    {
        resetSharedRecords();
        setProgramFolderForTests(QString());
        DemoStoreTest::TearDown();
    }

    QTemporaryDir programDir;
};
