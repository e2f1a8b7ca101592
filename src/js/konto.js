// Account section of the settings page: login by code, first-sync preview, conflicts and logout.
export {};
