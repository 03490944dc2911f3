/* Ids of the module's resources and of the settings window's controls. Plain defines: the
 * resource compiler reads this file too. */
#ifndef BANDREJECT_RESOURCE_IDS_H
#define BANDREJECT_RESOURCE_IDS_H

#define IDD_PLUGIN_DIALOG 32200
#define IDC_DRY_SLIDER 32203
#define IDC_VALUE_TEXT 32205
#define IDC_CENTER_SLIDER 32212
#define IDC_BANDWIDTH_SLIDER 32213
#define IDC_CENTER_EDIT 32214
#define IDC_CHART 32215
#define IDC_BANDWIDTH_EDIT 32216

#endif
