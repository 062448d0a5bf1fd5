-- Neovim's own LSP client against `mirscript-cli lsp` on a real script: the diagnostics arrive,
-- a GOTO follows its label, and a rename changes the label and its references. Run by
-- neovim_test.sh with MS_CLI, MS_DATA, MS_FILE, MS_LINE (1-based, a GOTO line) and MS_NAME (the
-- new name) in the environment; ends Neovim with status 0 only when every step did what it should.
local function fail(why)
  io.stderr:write('neovim lsp test: ' .. why .. '\n')
  vim.cmd('cquit 1')
end

-- A Lua error would leave Neovim running: every step runs inside pcall.
local ok, result = pcall(function()
  vim.o.fileencodings = 'cp936'
  vim.cmd('edit ' .. vim.fn.fnameescape(vim.env.MS_FILE))
  local buf = vim.api.nvim_get_current_buf()
  if vim.bo[buf].fileencoding ~= 'cp936' then return fail('the script was not read as GBK') end

  local client = vim.lsp.start_client({
    name = 'mirscript',
    cmd = { vim.env.MS_CLI, 'lsp', '--data', vim.env.MS_DATA },
    root_dir = vim.fn.fnamemodify(vim.env.MS_FILE, ':h'),
  })
  if not client then return fail('the server did not start') end
  vim.lsp.buf_attach_client(buf, client)

  if not vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 50) then
    return fail('no diagnostics arrived')
  end
  local diagnostic = vim.diagnostic.get(buf)[1]
  if diagnostic.source ~= 'mirscript' or diagnostic.user_data.lsp.code == nil then
    return fail('a diagnostic without our source and code: ' .. vim.inspect(diagnostic))
  end
  print('diagnostics: ' .. #vim.diagnostic.get(buf) .. ', first: ' .. diagnostic.user_data.lsp.code)

  -- Follow the label of the GOTO line.
  local line = tonumber(vim.env.MS_LINE)
  local text = vim.api.nvim_buf_get_lines(buf, line - 1, line, true)[1]
  local at = text:find('@', 1, true)
  vim.api.nvim_win_set_cursor(0, { line, at })
  local label = text:sub(at):gsub('%s+$', '')
  vim.lsp.buf.definition()
  if not vim.wait(10000, function() return vim.api.nvim_win_get_cursor(0)[1] ~= line end, 50) then
    return fail('definition did not move the cursor')
  end
  local target = vim.api.nvim_get_current_line()
  if target:sub(1, #label + 2):upper() ~= ('[' .. label .. ']'):upper() then
    return fail('definition went to "' .. target .. '", not to ' .. label)
  end
  print('definition: line ' .. line .. ' -> ' .. vim.api.nvim_win_get_cursor(0)[1])

  -- Rename it there; the GOTO line follows.
  vim.lsp.buf.rename(vim.env.MS_NAME)
  local renamed = '@' .. vim.env.MS_NAME
  if not vim.wait(10000, function()
    local now = vim.api.nvim_buf_get_lines(buf, line - 1, line, true)[1]
    return now:find(renamed, 1, true) ~= nil
  end, 50) then
    return fail('rename did not change line ' .. line)
  end
  if not vim.api.nvim_get_current_line():find('[' .. renamed .. ']', 1, true) then
    return fail('rename did not change the label line')
  end
  print('rename: ' .. label .. ' -> ' .. renamed)

  vim.lsp.stop_client(client)
  vim.wait(5000, function() return vim.lsp.get_client_by_id(client) == nil end, 50)
  return true
end)
if not ok then fail('error: ' .. tostring(result)) elseif result then vim.cmd('qall!') end
