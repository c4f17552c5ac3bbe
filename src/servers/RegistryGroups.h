#pragma once

// Stand-in classes join the name registry group by group; each group's file
// lists its classes, and registerAllServers calls every group.
void registerLookupServers();
void registerItemServers();
void registerPickerServers();
// The ward's patients, their care lists and the staff.
void registerPatientServers();
// Stored procedures of the embedded store, group by group.
void registerOrderSheetProcedures();
