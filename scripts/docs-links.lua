-- SPDX-License-Identifier: Apache-2.0
-- A pandoc filter for the pages rendered to HTML (scripts/render-docs.sh):
-- a link to another Markdown page of the project becomes a link to that
-- page's HTML file, its #anchor kept (pandoc's GitHub-style heading ids are
-- GitHub's, so an anchor names the same heading in both). Web addresses,
-- mail addresses and links within the page are left as they are.
local function html_target(target)
  if target:match('^%a[%w+.-]*:') then
    return target
  end
  local path, fragment = target:match('^([^#]*)(.*)$')
  if path:match('%.md$') then
    path = path:sub(1, -4) .. '.html'
  end
  return path .. fragment
end

function Link(link)
  link.target = html_target(link.target)
  return link
end
