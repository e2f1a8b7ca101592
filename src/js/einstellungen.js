// Settings page: every setting, the hotkey, updates, the log, the CSV import and the account.
// So far only the start that every page shares: texts, language changes, theme.
import { i18nLaden, spracheFolgen } from './i18n.js';
import { themaFolgen } from './gemeinsam.js';
import './konto.js';

await i18nLaden();
spracheFolgen(() => {});
themaFolgen();
