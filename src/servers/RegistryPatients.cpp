/*
 * Registers four server classes, one registerServerClass call each, whenever
 * registerPatientServers runs.
 */
#include "servers/CreateObject.h"
#include "servers/RegistryGroups.h"

#include "servers/InpAdtRule.h"
#include "servers/NursingClasses.h"
#include "servers/PatsInHospital.h"

void registerPatientServers()
{
    registerServerClass<PatsInHospital>();
    registerServerClass<InpAdtRule>();
    registerServerClass<NursingClasses>();
    registerServerClass<PatientStatus>();
}
