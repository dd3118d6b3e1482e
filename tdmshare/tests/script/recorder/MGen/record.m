function outputs = record(kind, model, args, count)
  % Records one constructor call; its outputs refer to the record by number
  % and output port (1, 2, ...). One output variable gets the array of all
  % outputs; with several, the last gets the array of the rest.
  global REC
  id = numel(REC) + 1;
  REC{id} = struct('kind', kind, 'path', model.path, 'args', {args});
  ref = @(first, n) struct('rec', num2cell(repmat(id, 1, n)), 'port', num2cell(first:first + n - 1), ...
                           'p_hardware', struct('p_index', id));
  if count <= 1
    outputs = {ref(1, 16)};
  else
    outputs = cell(1, count);
    for k = 1:count - 1
      outputs{k} = ref(k, 1);
    end
    outputs{count} = ref(count, 16);
  end
end
