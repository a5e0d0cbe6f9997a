-- Neovim's own client against `korvel lsp`: attaches the server to the file
-- given in KORVEL_FILE, waits for its diagnostics, asks for a definition, a
-- rename and the formatting, and writes what it got to KORVEL_OUT.
local korvel, file, out = os.getenv('KORVEL'), os.getenv('KORVEL_FILE'), os.getenv('KORVEL_OUT')
local lines = {}
local function say(text) table.insert(lines, text) end
local function finish(status)
  vim.fn.writefile(lines, out)
  vim.cmd((status == 0 and 'qa!' or 'cq!'))
end

vim.cmd('edit ' .. vim.fn.fnameescape(file))
local buffer = vim.api.nvim_get_current_buf()
local published = false
local client_id = vim.lsp.start_client({
  name = 'korvel',
  cmd = { korvel, 'lsp' },
  root_dir = vim.fn.fnamemodify(file, ':h'),
  handlers = {
    ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
      vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
      published = true
    end,
  },
})
vim.lsp.buf_attach_client(buffer, client_id)
if not vim.wait(10000, function() return published end, 10) then
  say('no diagnostics came')
  return finish(1)
end
local client = vim.lsp.get_client_by_id(client_id)
say('encoding: ' .. client.offset_encoding)

say('diagnostics:')
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  local severity = ({ 'error', 'warning', 'information', 'hint' })[d.severity]
  say(string.format('  %d:%d-%d:%d %s: %s', d.lnum + 1, d.col + 1, d.end_lnum + 1, d.end_col + 1, severity, d.message))
end

-- The cursor on the use of x on line 3 (columns in bytes, from 0).
local function ask(method, row, col, extra)
  vim.api.nvim_win_set_cursor(0, { row, col })
  local params = vim.lsp.util.make_position_params(0, client.offset_encoding)
  for k, v in pairs(extra or {}) do params[k] = v end
  local answer = client.request_sync(method, params, 5000, buffer)
  if not answer or answer.err then
    say(method .. ' failed: ' .. vim.inspect(answer and answer.err))
    return nil
  end
  return answer.result
end

local use = vim.fn.getline(3):find('x', 1, true) - 1
for _, location in ipairs(ask('textDocument/definition', 3, use) or {}) do
  local target = vim.lsp.util.locations_to_items({ location }, client.offset_encoding)[1]
  say(string.format('definition: %d:%d %s', target.lnum, target.col, vim.fn.getline(target.lnum):sub(target.col)))
end

local edit = ask('textDocument/rename', 3, use, { newName = 'count' })
if edit then vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding) end
say('after the rename:')
for _, line in ipairs(vim.api.nvim_buf_get_lines(buffer, 0, -1, false)) do say('  ' .. line) end

vim.lsp.buf.formatting_sync(nil, 5000)
say('after formatting:')
for _, line in ipairs(vim.api.nvim_buf_get_lines(buffer, 0, -1, false)) do say('  ' .. line) end

finish(0)
