// About page: version, platform and the maker's lines.
// So far only the start that every page shares: texts, language changes, theme.
import { i18nLaden, spracheFolgen } from './i18n.js';
import { themaFolgen } from './gemeinsam.js';

await i18nLaden();
spracheFolgen(() => {});
themaFolgen();
